# quibtips.tcl

# quibview.tcl

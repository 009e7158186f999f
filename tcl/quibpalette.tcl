# quibpalette.tcl

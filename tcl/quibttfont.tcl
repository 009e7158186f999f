# quibttfont.tcl

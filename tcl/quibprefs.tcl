# quibprefs.tcl

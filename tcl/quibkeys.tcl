# quibkeys.tcl

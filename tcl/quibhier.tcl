# quibhier.tcl

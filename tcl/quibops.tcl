# quibops.tcl

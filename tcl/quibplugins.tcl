# quibplugins.tcl

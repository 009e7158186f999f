# quibrender.tcl

# quibobjlib.tcl

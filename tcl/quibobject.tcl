# quibobject.tcl

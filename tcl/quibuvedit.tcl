# quibuvedit.tcl

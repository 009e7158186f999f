# combobox.tcl

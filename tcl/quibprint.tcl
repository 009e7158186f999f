# quibprint.tcl: File > Print Setup... and Print...: the printer, page size
# and orientation chosen once for the run, and the view to print. The
# program renders the view and hands the page to the system's printing
# service.

set qb_print_pages {A4 Letter Legal A3}
set qb_print_orientations {Portrait Landscape}

# The printers the printing service knows, the default one first; empty
# when the service cannot be reached.
proc qb_print_printers {} {
    set printers {}
    if {![catch {exec lpstat -e 2>/dev/null} out]} {
        foreach line [split $out \n] {
            set name [string trim $line]
            if {$name ne ""} { lappend printers $name }
        }
    }
    if {![catch {exec lpstat -d 2>/dev/null} out] && [regexp {:\s*(\S+)\s*$} $out -> default]} {
        set i [lsearch -exact $printers $default]
        if {$i > 0} { set printers [linsert [lreplace $printers $i $i] 0 $default] }
    }
    return $printers
}

# The setup dialog (the program calls it from windows_print_setup_dialog).
# Its choice is kept in qb_print for the rest of the run.
proc qb_print_setup_dialog {{window .}} {
    set printers [qb_print_printers]
    if {[llength $printers] == 0} {
        qb_message_box "Print Setup" "No printer is set up on this computer (the printing service lists none)."
        return 0
    }
    set printer [expr {[info exists ::qb_print(printer)] ? [lsearch -exact $printers $::qb_print(printer)] : 0}]
    if {$printer < 0} { set printer 0 }
    set page [expr {[info exists ::qb_print(page)] ? [lsearch -exact $::qb_print_pages $::qb_print(page)] : 0}]
    if {$page < 0} { set page 0 }
    set orient [expr {[info exists ::qb_print(orientation)] && $::qb_print(orientation) eq "Landscape"}]
    set fields [list [list "Printer" $printer choice $printers] \
                    [list "Page size" $page choice $::qb_print_pages] \
                    [list "Orientation" $orient choice $::qb_print_orientations]]
    if {![qb_value_dialog "Print Setup" $fields values]} { return 0 }
    lassign $values p s o
    set ::qb_print(printer) [lindex $printers $p]
    set ::qb_print(page) [lindex $::qb_print_pages $s]
    set ::qb_print(orientation) [lindex $::qb_print_orientations $o]
    set ::qb_print(setup) 1
    return 1
}

# File > Print...: which view to print (the preference view_to_print is the
# one offered first), then the program prints it.
proc qb_print_dialog {} {
    set labels {}
    set ids {}
    foreach {name label id projection} $::qb_view_table {
        lappend labels "$label view"
        lappend ids $id
    }
    set choice [lsearch -exact $ids $::prefs_view_to_print]
    if {$choice < 0} { set choice [expr {[llength $ids] - 1}] }
    set printer [expr {[info exists ::qb_print(printer)] ? $::qb_print(printer) : "the default printer"}]
    if {![qb_value_dialog "Print on $printer" [list [list "View" $choice choice $labels]] values]} return
    set id [lindex $ids [lindex $values 0]]
    set ::prefs_view_to_print $id
    quib windows_print_dialog $id
}

qb_menu_separator file
qb_menu_entry file print_setup "Print Setup..." {quib windows_print_setup_dialog .}
qb_menu_entry file print "Print..." qb_print_dialog "Ctrl+P"

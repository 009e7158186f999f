# The Brixel plug-in's windows: the import options (ldr_settings), kept as a
# string of option digits in the preference brixel_settings (option n is on
# when character n is 1), the part library folder (brixel_base_path), and
# the cancel window .brixel_abort shown while a model is read.

if {![info exists prefs_brixel_settings]} { set prefs_brixel_settings "" }
if {![info exists prefs_brixel_base_path]} { set prefs_brixel_base_path "" }
set brixel_option_count 30

# The options the dialog shows, by number.
set brixel_option_labels {
    1  "Put the model into a group named after the file"
    2  "Each part referenced by the model becomes an object of its own"
    5  "Leave out lines"
    15 "Leave out triangles and quads"
    16 "Two one-sided surfaces instead of one two-sided surface"
    10 "Leave out studs"
    11 "Low-resolution studs (stu2 files)"
    20 "Keep the folder of multi-part sections after the import"
    21 "Also write a complete multi-part copy of the model (-complete.mpd)"
}

proc centre_window_on_screen {w} {
    if {![winfo exists $w]} return
    update idletasks
    set x [expr {([winfo screenwidth $w] - [winfo reqwidth $w]) / 2}]
    set y [expr {([winfo screenheight $w] - [winfo reqheight $w]) / 2}]
    wm geometry $w +[expr {max($x, 0)}]+[expr {max($y, 0)}]
}

# The option digits with every place the dialog writes filled in.
proc ldr_settings_digits {} {
    set chars [split $::prefs_brixel_settings ""]
    while {[llength $chars] < $::brixel_option_count} { lappend chars 0 }
    foreach {n label} $::brixel_option_labels {
        lset chars $n [expr {$::ldr_opt($n) ? 1 : 0}]
    }
    return [join $chars ""]
}

proc ldr_choose_library {} {
    set dir [qb_chooser folder "Brick part library folder"]
    if {$dir ne ""} { set ::ldr_library $dir }
}

# Shows the import options and waits; "1" to read, "0" when cancelled.
proc ldr_settings {} {
    set w .brixel_settings
    catch {destroy $w}
    toplevel $w
    wm title $w "Brixel import"
    set chars [split $::prefs_brixel_settings ""]
    foreach {n label} $::brixel_option_labels {
        set ::ldr_opt($n) [expr {[lindex $chars $n] eq "1"}]
        checkbutton $w.opt$n -text $label -variable ::ldr_opt($n) -anchor w
        pack $w.opt$n -side top -fill x -padx 8
    }
    set ::ldr_library $::prefs_brixel_base_path
    frame $w.lib
    label $w.lib.label -text "Part library folder:"
    entry $w.lib.path -textvariable ::ldr_library -width 40
    button $w.lib.choose -text "Choose..." -command ldr_choose_library
    pack $w.lib.label -side left
    pack $w.lib.path -side left -fill x -expand 1
    pack $w.lib.choose -side left
    pack $w.lib -side top -fill x -padx 8 -pady 6
    frame $w.buttons
    button $w.buttons.ok -text "Import" -default active -command {set ::ldr_answer 1}
    button $w.buttons.cancel -text "Cancel" -command {set ::ldr_answer 0}
    pack $w.buttons.ok $w.buttons.cancel -side left -padx 8 -pady 8
    pack $w.buttons -side top
    bind $w <Return> {set ::ldr_answer 1}
    bind $w <Escape> {set ::ldr_answer 0}
    wm protocol $w WM_DELETE_WINDOW {set ::ldr_answer 0}
    centre_window_on_screen $w
    set ::ldr_answer ""
    catch {grab $w}
    vwait ::ldr_answer
    catch {grab release $w}
    if {$::ldr_answer eq "1"} {
        set ::prefs_brixel_settings [ldr_settings_digits]
        set ::prefs_brixel_base_path $::ldr_library
    }
    destroy $w
    return $::ldr_answer
}

# The cancel window while a model is read.
proc ldr_abort_start {} {
    set w .brixel_abort
    catch {destroy $w}
    set ::ldr_abort 0
    toplevel $w
    wm title $w "Brixel"
    label $w.status -text "Loading" -width 30 -anchor w
    button $w.cancel -text "Cancel" -command {set ::ldr_abort 1}
    pack $w.status -side top -fill x -padx 8 -pady 6
    pack $w.cancel -side top -pady 6
    bind $w <Escape> {set ::ldr_abort 1}
    wm protocol $w WM_DELETE_WINDOW {set ::ldr_abort 1}
    centre_window_on_screen $w
    update
}

# "1" once the user pressed Cancel (or Escape) in the cancel window.
proc ldr_abort_test {} {
    update
    return [expr {$::ldr_abort ? 1 : 0}]
}

proc ldr_abort_end {} {
    catch {destroy .brixel_abort}
}

# A keyed table of vertices for scripts; the reader keeps its own.
proc ldr_del_vertex {} { array unset ::ldr_vertex }
proc ldr_set_vertex {key handle} { set ::ldr_vertex($key) $handle }
proc ldr_get_vertex {key} {
    if {[info exists ::ldr_vertex($key)]} { return $::ldr_vertex($key) }
    return ""
}

# The tips window: one tip at a time, shown at start-up while the
# preference show_startup_tips is set. prefs_current_tip remembers where the
# user got to.

set qb_tips {
    "The Preferences dialog (Edit menu) holds every setting; Save Settings keeps them for the next start."
    "Press Escape to stop a long operation while the progress bar is shown."
    "Every change to the scene can be undone with Ctrl+Z and redone with Ctrl+Y."
    "Help > Command list shows every command that scripts can run with quib."
    "Colours of the views are preferences too: change them on the Colours page of the Preferences dialog."
    "Scripts in ~/.quib/scripts run at every start; they can add preferences of their own with quib add_pref."
}

proc qb_tip_text {} {
    set count [llength $::qb_tips]
    set index [expr {$::prefs_current_tip % $count}]
    if {$index < 0} { incr index $count }
    return [lindex $::qb_tips $index]
}

proc qb_next_tip {} {
    set ::prefs_current_tip [expr {($::prefs_current_tip + 1) % [llength $::qb_tips]}]
    if {[winfo exists .tips]} { .tips.text configure -text [qb_tip_text] }
}

proc show_tip {} {
    set w .tips
    if {![winfo exists $w]} {
        toplevel $w
        wm title $w "Quib tip"
        wm transient $w .
        ttk::label $w.text -wraplength 360 -justify left -padding 12
        ttk::checkbutton $w.show -text "Show tips at start-up" -variable prefs_show_startup_tips
        ttk::frame $w.buttons
        ttk::button $w.buttons.next -text "Next tip" -command qb_next_tip
        ttk::button $w.buttons.close -text "Close" -command [list destroy $w] -default active
        pack $w.buttons.close $w.buttons.next -side right -padx 4
        grid $w.text -sticky nsew
        grid $w.show -sticky w -padx 12
        grid $w.buttons -sticky ew -padx 6 -pady 6
        bind $w <Return> [list destroy $w]
        bind $w <Escape> [list destroy $w]
    }
    $w.text configure -text [qb_tip_text]
    raise $w
}

# Core procedures the program calls by name, and the menu registry the
# other interface scripts add their entries through.

# ---------------------------------------------------------------- messages

set status_message ""
set coors ""
set size ""

proc display_message {text} {
    set ::status_message $text
}

# Modal message box. Tests redefine this to record the text instead.
proc qb_message_box {title text} {
    if {[winfo exists .] && [winfo ismapped .]} {
        tk_messageBox -parent . -title $title -message $text -type ok
    } else {
        tk_messageBox -title $title -message $text -type ok
    }
}

proc sync_ui {} {
    event generate . <<QuibSync>> -when tail
}

# ---------------------------------------------------------------- progress

set progress_value 0

proc set_progress_bar {percent} {
    set ::progress_value $percent
    if {[winfo exists .status.progress]} {
        if {$percent > 0} {
            grid .status.progress
        } else {
            grid remove .status.progress
        }
    }
}

# ---------------------------------------------------------------- undo labels

set undo_label "Undo"
set redo_label "Redo"

proc set_undo_string {name} {
    set ::undo_label [expr {$name eq "" ? "Undo" : "Undo $name"}]
    qb_menu_set_label edit undo $::undo_label [expr {$name ne ""}]
}

proc set_redo_string {name} {
    set ::redo_label [expr {$name eq "" ? "Redo" : "Redo $name"}]
    qb_menu_set_label edit redo $::redo_label [expr {$name ne ""}]
}

# ---------------------------------------------------------------- menus

# Menu entries are registered by subject (each script adds its own) and
# realised when the main window is built; later additions go straight in.
# An entry: menu key, tag, label, command, accelerator.
set qb_menu_entries {}

proc qb_menu_entry {menu tag label command {accel ""}} {
    lappend ::qb_menu_entries [list $menu $tag $label $command $accel]
    if {[winfo exists .mbar.$menu.menu]} {
        qb_menu_realise [list $menu $tag $label $command $accel]
    }
}

proc qb_menu_separator {menu} {
    qb_menu_entry $menu "" - {}
}

proc qb_menu_realise {entry} {
    lassign $entry menu tag label command accel
    set m .mbar.$menu.menu
    if {$label eq "-"} {
        $m add separator
        return
    }
    $m add command -label $label -command $command -accelerator $accel
    if {$tag ne ""} {
        set ::qb_menu_index($menu,$tag) [$m index end]
    }
}

proc qb_menu_set_label {menu tag label enabled} {
    if {![info exists ::qb_menu_index($menu,$tag)]} return
    set m .mbar.$menu.menu
    if {![winfo exists $m]} return
    $m entryconfigure $::qb_menu_index($menu,$tag) -label $label \
        -state [expr {$enabled ? "normal" : "disabled"}]
}

# ---------------------------------------------------------------- user scripts

# Runs the user's scripts: every *.tcl in ~/.quib/scripts, in name order,
# then the files named in QUIB_USER_SCRIPTS (separated by ':').
proc process_user_scripts {} {
    set files {}
    if {[info exists ::env(HOME)]} {
        set dir [file join $::env(HOME) .quib scripts]
        if {[file isdirectory $dir]} {
            set files [lsort [glob -nocomplain -directory $dir *.tcl]]
        }
    }
    if {[info exists ::env(QUIB_USER_SCRIPTS)]} {
        foreach f [split $::env(QUIB_USER_SCRIPTS) :] {
            if {$f ne ""} { lappend files $f }
        }
    }
    foreach f $files {
        if {[catch {uplevel #0 [list source $f]} err]} {
            puts "error in user script $f: $err\n$::errorInfo"
        }
    }
}

proc update_savefile_name {name} {
    set ::savefile_name $name
}

proc bypass_system_dialogs {} {
    set ::use_own_dialogs 1
}

proc popup_3d_menu {x y} {
    if {[winfo exists .popup3d]} {
        tk_popup .popup3d $x $y
    }
}

# Core procedures of the interface: the ones the program calls by name, the
# menu registry every other script adds its entries through, file choosers
# and the small dialogs that commands share. Evaluated first of the
# interface scripts; nothing here creates a widget at load time, so the file
# also loads into a plain Tcl interpreter (no Tk, no display).
#
# Adding a menu entry (any script, any time):
#
#   qb_menu_entry <menu> <tag> <label> <command> ?accel?
#
#   <menu>     a menu key: file edit select object surface vertex tools uv
#              view plugins help, or a cascade key such as file.export or
#              uv.tools (cascades come from qb_menu_cascade)
#   <tag>      a short name to address the entry later (qb_menu_set_label,
#              qb_menu_set_state, qb_menu_invoke); may be empty
#   <label>    the text shown; <command> the Tcl script it runs, usually
#              `quib <command name> ...`
#   ?accel?    the accelerator shown, e.g. "Ctrl+Z", "Shift+F", "Del", "F1";
#              the key is bound on the main window and runs the entry's
#              command (even while greyed out: the command then says why it
#              cannot act); needs a tag
#
#   qb_menu_check     <menu> <tag> <label> <variable> ?command? ?accel?
#   qb_menu_radio     <menu> <tag> <label> <variable> <value> ?command? ?accel?
#   qb_menu_separator <menu>
#   qb_menu_cascade   <menu> <tag> <label>      (entries go to <menu>.<tag>)
#   qb_menu_tail      <menu> <tag> <label> <command> ?accel?
#                     an entry that stays at the bottom of its menu (Exit);
#                     qb_menu_tail <menu> "" - {} is a separator there
#
# An entry of a cascade can also be addressed through the menus above it
# (object showall for the entry registered as object.hidelock showall);
# qb_menu_home <menu> <tag> names the menu key it lives in.
#
# Entries registered before the menu bar exists appear in registration
# order when quib.tcl builds it; later ones are inserted above the tail. A
# menu without entries shows its menu button greyed out.
#
# Only add entries for commands that exist (`quib list`); qb_command_exists
# tells. Dialogs for commands that take numbers: qb_value_dialog. Work to do
# after every change of the model: qb_on_sync.

# ---------------------------------------------------------------- basics

# Whether Tk is loaded and has its main window (a display to draw on).
proc qb_has_tk {} {
    expr {[llength [info commands winfo]] > 0 && [winfo exists .]}
}

proc qb_widget_exists {w} {
    expr {[qb_has_tk] && [winfo exists $w]}
}

# Whether the program has a command of that name (built in or added by a
# plug-in): `quib help` answers empty for unknown names.
proc qb_command_exists {name} {
    expr {[llength [info commands quib]] > 0 && [quib help $name] ne ""}
}

# ---------------------------------------------------------------- messages

set status_message ""
set coors ""
set size ""

proc display_message {text} {
    set ::status_message $text
}

# Modal message box over the main window. Tests redefine this to record the
# text instead.
proc qb_message_box {title text} {
    if {![qb_has_tk]} {
        puts stderr "$title: $text"
        return
    }
    if {[qb_text_is_long $text]} {
        qb_text_dialog $title $text
        return
    }
    set parent [qb_dialog_parent]
    if {$parent ne ""} {
        tk_messageBox -parent $parent -title $title -message $text -type ok
    } else {
        tk_messageBox -title $title -message $text -type ok
    }
}

# More than a message box can show on the screen.
proc qb_text_is_long {text} {
    expr {[llength [split $text \n]] > 20 || [string length $text] > 1500}
}

# A long message in a modal dialog: the text scrolls, the OK button stays
# visible below it, Enter and Escape close it.
proc qb_text_dialog {title text} {
    set w .qb_text_dialog
    if {[winfo exists $w]} { destroy $w }
    toplevel $w
    wm title $w $title
    set parent [qb_dialog_parent]
    if {$parent ne ""} { wm transient $w $parent }
    ttk::frame $w.body -padding 8
    set lines [llength [split $text \n]]
    text $w.body.text -wrap word -width 80 -height [expr {min(max($lines, 5), 25)}] \
        -yscrollcommand [list $w.body.scroll set] -relief flat -borderwidth 0
    ttk::scrollbar $w.body.scroll -orient vertical -command [list $w.body.text yview]
    $w.body.text insert end $text
    $w.body.text configure -state disabled
    grid $w.body.text $w.body.scroll -sticky nsew
    grid columnconfigure $w.body 0 -weight 1
    grid rowconfigure $w.body 0 -weight 1
    ttk::frame $w.buttons -padding {8 0 8 8}
    ttk::button $w.buttons.ok -text OK -default active -command [list destroy $w]
    pack $w.buttons.ok -side right
    # The buttons are packed first so they keep their room when the window
    # is made smaller than the text.
    pack $w.buttons -side bottom -fill x
    pack $w.body -side top -fill both -expand 1
    bind $w <Return> [list destroy $w]
    bind $w <Escape> [list destroy $w]
    # No taller than the screen allows.
    update idletasks
    set height [expr {min([winfo reqheight $w], [winfo screenheight $w] - 80)}]
    wm geometry $w [winfo reqwidth $w]x$height
    wm minsize $w 300 150
    focus $w.buttons.ok
    catch {grab $w}
    tkwait window $w
}

# A Yes/No/Cancel question; answers "yes", "no" or "cancel". Tests redefine
# this to answer from their queue. Without a display the answer is cancel.
proc qb_question_box {title text} {
    if {![qb_has_tk]} { return cancel }
    set parent [qb_dialog_parent]
    set opts [list -title $title -message $text -type yesnocancel -icon warning -default yes]
    if {$parent ne ""} { lappend opts -parent $parent }
    return [tk_messageBox {*}$opts]
}

proc qb_dialog_parent {} {
    if {[qb_has_tk] && [winfo ismapped .]} { return . }
    return ""
}

# ---------------------------------------------------------------- refresh

# Scripts that refresh a part of the interface from the model state; each
# runs after every change (the program calls sync_ui).
set qb_sync_scripts {}

proc qb_on_sync {script} {
    lappend ::qb_sync_scripts $script
}

proc sync_ui {} {
    foreach script $::qb_sync_scripts {
        if {[catch {uplevel #0 $script} err]} {
            puts "interface refresh failed: $err"
        }
    }
    qb_update_title
}

# ---------------------------------------------------------------- progress

set progress_value 0

proc qb_forget_escape_pending {} { set ::qb_escape_pending 0 }

# Shows the progress bar while the value is above 0; Escape (bound by the
# main window) sets escape_pressed, which long operations poll.
proc set_progress_bar {percent} {
    if {![string is integer -strict $percent]} { set percent 0 }
    set percent [expr {max(0, min(100, $percent))}]
    if {$percent > 0 && $::progress_value == 0 && [info exists ::escape_pressed]} {
        # A new operation starts: an Escape from before is not meant for it.
        set ::escape_pressed 0
        set ::qb_escape_pending 0
        after cancel {after 100 qb_forget_escape_pending}
        after cancel qb_forget_escape_pending
    } elseif {$percent == 0 && $::progress_value > 0} {
        # The operation is over: an Escape it did not read (pressed after
        # its last look) must not stop the next one before its first tick.
        set ::escape_pressed 0
        # An Escape seen down whose press went to another window leaves no
        # press for the views to spend: forgotten once the queued events
        # are through.
        after cancel qb_forget_escape_pending
        after idle {after 100 qb_forget_escape_pending}
    }
    set ::progress_value $percent
    if {![qb_widget_exists .status.progress]} return
    if {$::progress_value > 0} {
        grid .status.progress
    } else {
        grid remove .status.progress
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

# The registry: one record (a dict) per entry, in registration order.
set qb_menu_entries {}
set qb_menus_built 0

# The widget of a menu key: "file" -> .mbar.file.menu, "file.export" ->
# .mbar.file.menu.export, "popup3d" -> .popup3d.
proc qb_menu_widget {key} {
    if {$key eq "popup3d"} { return .popup3d }
    set parts [split $key .]
    return [join [linsert [lrange $parts 1 end] 0 .mbar.[lindex $parts 0].menu] .]
}

proc qb_menu_add {record} {
    set record [dict merge {tag "" type command label "" command "" accel ""
        variable "" value "" last 0 state normal help ""} $record]
    set key [dict get $record menu],[dict get $record tag]
    if {[info exists ::qb_menu_label_pending($key)]} {
        # A label set before the entry was registered (the undo labels).
        lassign $::qb_menu_label_pending($key) label enabled
        dict set record label $label
        dict set record state [expr {$enabled ? "normal" : "disabled"}]
        unset ::qb_menu_label_pending($key)
    }
    lappend ::qb_menu_entries $record
    if {[dict get $record tag] ne ""} {
        set ::qb_menu_record($key) [expr {[llength $::qb_menu_entries] - 1}]
        qb_menu_alias [dict get $record menu] [dict get $record tag]
    }
    if {$::qb_menus_built} { qb_menu_realise $record }
    return ""
}

proc qb_menu_entry {menu tag label command {accel ""}} {
    qb_menu_add [dict create menu $menu tag $tag label $label command $command accel $accel]
}

proc qb_menu_check {menu tag label variable {command ""} {accel ""}} {
    qb_menu_add [dict create menu $menu tag $tag type check label $label \
        variable $variable command $command accel $accel]
}

proc qb_menu_radio {menu tag label variable value {command ""} {accel ""}} {
    qb_menu_add [dict create menu $menu tag $tag type radio label $label \
        variable $variable value $value command $command accel $accel]
}

proc qb_menu_separator {menu} {
    qb_menu_add [dict create menu $menu type separator]
}

proc qb_menu_cascade {menu tag label} {
    qb_menu_add [dict create menu $menu tag $tag type cascade label $label]
}

proc qb_menu_tail {menu tag label command {accel ""}} {
    if {$label eq "-"} {
        qb_menu_add [dict create menu $menu type separator last 1]
    } else {
        qb_menu_add [dict create menu $menu tag $tag label $label command $command \
            accel $accel last 1]
    }
}

# An entry of a cascade (menu key object.transform) can also be addressed
# through the menus above it (object), so scripts keep finding an entry
# after it moved into a submenu: qb_menu_home tells where it lives.
proc qb_menu_alias {menu tag} {
    set parts [split $menu .]
    for {set n [expr {[llength $parts] - 1}]} {$n >= 1} {incr n -1} {
        set above [join [lrange $parts 0 [expr {$n - 1}]] .]
        if {![info exists ::qb_menu_alias($above,$tag)]} {
            set ::qb_menu_alias($above,$tag) $menu
        }
    }
}

proc qb_menu_home {menu tag} {
    if {![info exists ::qb_menu_record($menu,$tag)] && [info exists ::qb_menu_alias($menu,$tag)]} {
        return $::qb_menu_alias($menu,$tag)
    }
    return $menu
}

# Creates a menu widget (and its parents) on first use.
proc qb_menu_ensure {key} {
    set m [qb_menu_widget $key]
    if {![winfo exists $m]} {
        set parent [string range $m 0 [expr {[string last . $m] - 1}]]
        if {$parent eq ""} { set parent . }
        if {![winfo exists $parent]} { return "" }
        menu $m
        bind $m <<MenuSelect>> [list qb_menu_show_help %W]
    }
    return $m
}

proc qb_menu_size {m} {
    set end [$m index end]
    expr {$end eq "none" ? 0 : $end + 1}
}

proc qb_menu_realise {record} {
    dict with record {}
    set m [qb_menu_ensure $menu]
    if {$m eq ""} return
    if {$last} {
        set index end
        incr ::qb_menu_tailcount($m)
    } else {
        if {![info exists ::qb_menu_tailcount($m)]} { set ::qb_menu_tailcount($m) 0 }
        set index [expr {[qb_menu_size $m] - $::qb_menu_tailcount($m)}]
    }
    set opts {}
    switch -- $type {
        separator {
            $m insert $index separator
            qb_menubutton_update $menu
            qb_menu_reindex $menu
            return
        }
        cascade {
            set sub [qb_menu_ensure $menu.$tag]
            $m insert $index cascade -label $label -menu $sub
            qb_menubutton_update $menu
            qb_menu_cascade_update $menu.$tag
            qb_menu_reindex $menu
            return
        }
        check { lappend opts -variable $variable }
        radio { lappend opts -variable $variable -value $value }
    }
    if {$command ne ""} { lappend opts -command $command }
    if {$accel ne ""} { lappend opts -accelerator $accel }
    $m insert $index $type -label $label -state $state {*}$opts
    if {$help ne ""} { set ::qb_menu_help($m,$label) $help }
    if {$accel ne "" && $tag ne ""} {
        set event [qb_accel_event $accel]
        if {$event ne ""} { bind . $event [list qb_menu_key $menu $tag] }
    }
    qb_menubutton_update $menu
    if {[string first . $menu] > 0} { qb_menu_cascade_update $menu }
    qb_menu_reindex $menu
}

# qb_menu_index(<menu>,<tag>) holds each tagged entry's current index in
# its menu widget, for scripts that address entries directly.
proc qb_menu_reindex {menu} {
    foreach key [array names ::qb_menu_record $menu,*] {
        set i [qb_menu_find {*}[split $key ,]]
        if {$i ne ""} { set ::qb_menu_index($key) $i }
    }
}

# Builds every registered entry into the menu widgets (once, when the main
# window has made them); later entries go straight in.
proc qb_menu_realise_all {} {
    set ::qb_menus_built 1
    foreach record $::qb_menu_entries { qb_menu_realise $record }
}

# A menu button is greyed out while its menu has no entries; so is a cascade
# entry whose submenu is empty.
proc qb_menubutton_update {menu} {
    set key [lindex [split $menu .] 0]
    if {![qb_widget_exists .mbar.$key] || ![winfo exists .mbar.$key.menu]} return
    .mbar.$key configure -state [expr {[qb_menu_size .mbar.$key.menu] > 0 ? "normal" : "disabled"}]
}

proc qb_menu_cascade_update {key} {
    set sub [qb_menu_widget $key]
    if {![qb_widget_exists $sub]} return
    set parent [winfo parent $sub]
    set n [qb_menu_size $parent]
    for {set i 0} {$i < $n} {incr i} {
        if {[$parent type $i] eq "cascade" && [$parent entrycget $i -menu] eq $sub} {
            $parent entryconfigure $i \
                -state [expr {[qb_menu_size $sub] > 0 ? "normal" : "disabled"}]
        }
    }
}

# The index of a tagged entry in its menu widget, or "" when it is not
# there (yet).
proc qb_menu_find {menu tag} {
    set menu [qb_menu_home $menu $tag]
    if {![info exists ::qb_menu_record($menu,$tag)]} { return "" }
    set m [qb_menu_widget $menu]
    if {![qb_widget_exists $m]} { return "" }
    set record [lindex $::qb_menu_entries $::qb_menu_record($menu,$tag)]
    set label [dict get $record label]
    set n [qb_menu_size $m]
    for {set i 0} {$i < $n} {incr i} {
        if {[$m type $i] ni {separator tearoff} && [$m entrycget $i -label] eq $label} {
            return $i
        }
    }
    return ""
}

proc qb_menu_set_label {menu tag label {enabled 1}} {
    set menu [qb_menu_home $menu $tag]
    set state [expr {$enabled ? "normal" : "disabled"}]
    if {![info exists ::qb_menu_record($menu,$tag)]} {
        set ::qb_menu_label_pending($menu,$tag) [list $label $enabled]
        return
    }
    set i [qb_menu_find $menu $tag]
    if {$i ne ""} {
        [qb_menu_widget $menu] entryconfigure $i -label $label -state $state
    }
    set n $::qb_menu_record($menu,$tag)
    set record [lindex $::qb_menu_entries $n]
    dict set record label $label
    dict set record state $state
    lset ::qb_menu_entries $n $record
}

proc qb_menu_set_state {menu tag enabled} {
    set menu [qb_menu_home $menu $tag]
    if {![info exists ::qb_menu_record($menu,$tag)]} return
    set record [lindex $::qb_menu_entries $::qb_menu_record($menu,$tag)]
    # The interface refreshes every entry's state after each command: an
    # entry already in that state is left alone (finding it in its menu and
    # configuring it costs more than many a command). Its widget is asked
    # at the index last seen, as a script may have set its state there. A
    # cascade's state also follows its submenu, outside the record.
    set state [expr {$enabled ? "normal" : "disabled"}]
    if {[dict get $record type] ne "cascade" && [dict get $record state] eq $state} {
        if {![info exists ::qb_menu_index($menu,$tag)]} return
        set m [qb_menu_widget $menu]
        set i $::qb_menu_index($menu,$tag)
        if {![catch {list [$m entrycget $i -label] [$m entrycget $i -state]} shown]
                && $shown eq [list [dict get $record label] $state]} return
    }
    qb_menu_set_label $menu $tag [dict get $record label] $enabled
}

proc qb_menu_invoke {menu tag} {
    set menu [qb_menu_home $menu $tag]
    # The entry's state as the scene is now (a greyed entry does nothing).
    sync_ui
    set i [qb_menu_find $menu $tag]
    if {$i ne ""} { [qb_menu_widget $menu] invoke $i }
}

# An entry's accelerator key. A plain entry's command runs even while the
# entry is greyed out: the program's commands check their own conditions
# and say why they cannot act ("nothing to undo."), which a silent key
# would not. Check and radio entries toggle through the menu.
proc qb_menu_key {menu tag} {
    if {[qb_modal_holds_keys]} return
    set record [lindex $::qb_menu_entries $::qb_menu_record($menu,$tag)]
    # In a text field the editing keys belong to the field.
    if {[dict get $record accel] in {Ctrl+X Ctrl+C Ctrl+V Del}
            && [qb_focus_is_text_field]} return
    if {[dict get $record type] eq "command"} {
        uplevel #0 [dict get $record command]
    } else {
        qb_menu_invoke $menu $tag
    }
}

proc qb_focus_is_text_field {} {
    set w [focus]
    return [expr {$w ne "" && [winfo exists $w]
        && [winfo class $w] in {Entry TEntry Text Spinbox TSpinbox TCombobox}}]
}

# "Ctrl+Shift+Z" -> <Control-Shift-Key-Z>, "F1" -> <Key-F1>, "Del" -> <Key-Delete>.
proc qb_accel_event {accel} {
    set mods {}
    set parts [split $accel +]
    set key [lindex $parts end]
    foreach m [lrange $parts 0 end-1] {
        switch -- $m {
            Ctrl { lappend mods Control }
            Shift { lappend mods Shift }
            Alt { lappend mods Alt }
            default { return "" }
        }
    }
    array set names {Del Delete Esc Escape Ins Insert PgUp Prior PgDn Next
        Backspace BackSpace Enter Return Space space}
    if {[info exists names($key)]} { set key $names($key) }
    if {[string length $key] == 1} {
        set key [expr {"Shift" in $mods ? [string toupper $key] : [string tolower $key]}]
    }
    return <[join [concat $mods Key $key] -]>
}

proc qb_menu_show_help {m} {
    set i [$m index active]
    if {$i eq "none" || [$m type $i] in {separator tearoff}} return
    set label [$m entrycget $i -label]
    if {[info exists ::qb_menu_help($m,$label)]} {
        display_message $::qb_menu_help($m,$label)
    }
}

# Entries the program and plug-ins add (their label, command and help text
# arrive as literal words).
proc add_export_menu_item {label command} {
    qb_menu_entry file.export "" $label $command
}

proc qb_add_helped_entry {menu label command help} {
    qb_menu_add [dict create menu $menu label $label command $command help $help]
}

proc add_object_menu_item {label command {help ""}} {
    qb_add_helped_entry object $label $command $help
}

proc add_surface_menu_item {label command {help ""}} {
    qb_add_helped_entry surface $label $command $help
}

proc add_vertex_menu_item {label command {help ""}} {
    qb_add_helped_entry vertex $label $command $help
}

proc add_tools_menu_item {label command {help ""}} {
    qb_add_helped_entry tools $label $command $help
}

proc add_uvtools_menu_item {label command {help ""}} {
    qb_add_helped_entry uv.tools $label $command $help
}

# ---------------------------------------------------------------- tool bar

# Buttons of the tool bar groups "draw" (the draw modes) and "select" (the
# select modes), registered like menu entries and shown once the tool bar
# exists. The pressed button follows the program's mode through the
# variables qb_draw_mode and qb_select_mode.
set qb_tool_buttons {}
set qb_draw_mode ""
set qb_select_mode ""

proc qb_tool_button {group value label command} {
    lappend ::qb_tool_buttons [list $group $value $label $command]
    if {[qb_widget_exists .tools.$group]} {
        qb_tool_button_realise [lindex $::qb_tool_buttons end]
    }
}

proc qb_tool_button_realise {button} {
    lassign $button group value label command
    set f .tools.$group
    set variable [expr {$group eq "select" ? "::qb_select_mode" : "::qb_draw_mode"}]
    set w $f.b[llength [winfo children $f]]
    ttk::radiobutton $w -text $label -style Toolbutton -variable $variable \
        -value $value -command $command
    pack $w -side left -padx 1
}

proc set_draw_mode_ui {mode} {
    set ::qb_draw_mode $mode
}

proc set_select_mode_ui {mode} {
    set ::qb_select_mode $mode
}

# ---------------------------------------------------------------- views

# The 3D camera of a view switches between spin (0) and walk (1).
proc ui_view_camera_set_walk {viewid walk} {
    set walk [expr {$walk ? 1 : 0}]
    set ::qb_view_walk($viewid) $walk
    if {[qb_command_exists view_camera_set_walk]} {
        quib view_camera_set_walk $viewid $walk
    }
    display_message [expr {$walk ? "3D camera: walk mode" : "3D camera: spin mode"}]
}

# ---------------------------------------------------------------- UV editor

# Widgets of the texture-coordinate editor that are only usable in some
# states register here with a condition (a Tcl expression); the editor's
# changes re-evaluate them.
set qb_uv_sensitive {}

proc qb_uv_sensitive {widget condition} {
    lappend ::qb_uv_sensitive [list $widget $condition]
}

proc uv_do_sensitivity {} {
    foreach item $::qb_uv_sensitive {
        lassign $item w condition
        if {![qb_widget_exists $w]} continue
        if {[catch {uplevel #0 [list expr $condition]} on]} { set on 0 }
        $w configure -state [expr {$on ? "normal" : "disabled"}]
    }
}

# ---------------------------------------------------------------- textures

# Texture files the program has loaded are watched: when a file changes on
# disk it is read again (every texture_update_tick milliseconds; 0 stops).
array set qb_watched_textures {}

proc watch_texture {name} {
    set ::qb_watched_textures($name) [qb_file_mtime $name]
    if {![info exists ::qb_texture_watch_timer]} {
        set ::qb_texture_watch_timer [after [qb_texture_tick] qb_check_textures]
    }
}

# A texture a failed read had added goes again: its entry in the texture
# menu (and the separator before the first), and the watch on its file.
proc forget_texture {id name} {
    set m .mbar.object.menu.texture
    if {[winfo exists $m]} {
        set last [$m index end]
        if {$last ne "none"} {
            for {set i $last} {$i >= 0} {incr i -1} {
                if {[$m type $i] eq "command" &&
                    [$m entrycget $i -command] eq "quib set_texture $id"} {
                    $m delete $i
                    if {$id == 0 && $i > 0 && [$m type [expr {$i - 1}]] eq "separator"} {
                        $m delete [expr {$i - 1}]
                    }
                    break
                }
            }
        }
    }
    if {$name ne ""} { unset -nocomplain ::qb_watched_textures($name) }
}

proc qb_file_mtime {name} {
    if {[catch {file mtime $name} t]} { return "" }
    return $t
}

proc qb_texture_tick {} {
    if {[info exists ::prefs_texture_update_tick] &&
        [string is integer -strict $::prefs_texture_update_tick]} {
        return $::prefs_texture_update_tick
    }
    return 4000
}

proc qb_check_textures {} {
    unset -nocomplain ::qb_texture_watch_timer
    foreach name [array names ::qb_watched_textures] {
        set t [qb_file_mtime $name]
        if {$t ne "" && $t ne $::qb_watched_textures($name)} {
            set ::qb_watched_textures($name) $t
            if {[qb_command_exists add_new_texture]} {
                quib add_new_texture $name $name
                display_message "Texture $name reloaded"
            }
        }
    }
    set tick [qb_texture_tick]
    if {$tick > 0} {
        set ::qb_texture_watch_timer [after $tick qb_check_textures]
    }
}

# ---------------------------------------------------------------- choosers

# The filter list as the program builds it ({ { desc} { .a .b} } ...) as a
# Tk file-type list. Suffixes are matched without regard to case, so each
# also appears in upper case.
proc qb_filetypes {filters} {
    set types {}
    foreach filter $filters {
        if {[llength $filter] < 2} {
            error "bad file filter \"$filter\""
        }
        lassign $filter name patterns
        set exts {}
        foreach p $patterns {
            if {$p in {* *.*}} {
                lappend exts *
            } elseif {[set dot [string last . $p]] >= 0} {
                set ext [string range $p $dot end]
                lappend exts [string tolower $ext]
                if {[string toupper $ext] ne [string tolower $ext]} {
                    lappend exts [string toupper $ext]
                }
            }
        }
        if {$exts eq ""} continue
        lappend types [list [string trim $name] [lsort -unique $exts]]
    }
    return $types
}

# Where each kind of chooser starts: the folder of its last answer, kept in
# the preference for that kind when it exists; else the folder of the last
# file of any kind, else the folder the program was started from (the
# program's own current folder is its home folder, where no user's files
# are).
array set qb_chooser_pref {
    import import_file_path load load_file_path export export_file_path
    folder export_file_path texture texture_file_path save save_file_path
}

proc qb_chooser_folder {kind} {
    set pref ::prefs_$::qb_chooser_pref($kind)
    foreach v [list $pref ::qb_lastdir($kind) ::prefs_default_dir ::qb_lastdir() \
                   ::qb_start_folder ::env(HOME)] {
        if {[info exists $v] && [set $v] ne "" && [file isdirectory [set $v]]} {
            return [set $v]
        }
    }
    return [pwd]
}

proc qb_chooser_remember {kind answer} {
    set dir [expr {$kind eq "folder" ? $answer : [file dirname $answer]}]
    set ::qb_lastdir($kind) $dir
    set ::qb_lastdir() $dir
    set pref ::prefs_$::qb_chooser_pref($kind)
    if {[info exists $pref]} { catch {set $pref $dir} }
}

# The dialog of a chooser: a file or folder name, or "" when cancelled.
# `types` is the filter list as qb_filetypes makes it.
proc qb_chooser_ask {kind title types suffix} {
    if {![qb_has_tk]} { return "" }
    set opts [list -title $title -initialdir [qb_chooser_folder $kind]]
    set parent [qb_dialog_parent]
    if {$parent ne ""} { lappend opts -parent $parent }
    if {$kind eq "folder"} {
        return [tk_chooseDirectory {*}$opts -mustexist 1]
    }
    if {$types ne ""} { lappend opts -filetypes $types }
    if {$kind ni {export save}} {
        return [tk_getOpenFile {*}$opts]
    }
    if {$suffix ne ""} { lappend opts -defaultextension $suffix }
    # The program picks the filter the save box starts with.
    set current 0
    if {[info exists ::fsBox(currentfilter)] &&
        [string is integer -strict $::fsBox(currentfilter)]} {
        set current $::fsBox(currentfilter)
    }
    if {$current >= 0 && $current < [llength $types]} {
        set ::qb_chooser_type [lindex $types $current 0]
        lappend opts -typevariable ::qb_chooser_type
    }
    return [tk_getSaveFile {*}$opts]
}

# Every chooser answers a file or folder name, or "" when cancelled; an
# error inside (a malformed filter list, a broken dialog) counts as cancel.
proc qb_chooser {kind title {filters ""} {suffix ""}} {
    if {[catch {qb_chooser_ask $kind $title [qb_filetypes $filters] $suffix} answer]} {
        puts "file chooser \"$title\" cancelled: $answer"
        return ""
    }
    if {$answer ne ""} { qb_chooser_remember $kind $answer }
    return $answer
}

set fsBox(currentfilter) 0

proc get_exportfilename {title filters {suffix ""}} {
    qb_chooser export $title $filters $suffix
}

proc get_exportfolder {title} {
    qb_chooser folder $title
}

proc get_importfilename {title filters} {
    qb_chooser import $title $filters
}

proc get_loadfilename {title filters} {
    qb_chooser load $title $filters
}

proc get_opentexturename {title filters} {
    qb_chooser texture $title $filters
}

# On X11 every dialog of the interface is already Tk's own; the choice is
# kept for scripts that ask.
set qb_system_dialogs 1

proc bypass_system_dialogs {} {
    set ::qb_system_dialogs 0
}

# ---------------------------------------------------------------- dialogs

# Modal dialogs: while one is open (it holds the grab) it takes the keyboard.
# A key that still reaches the main window (the window manager gave it the
# focus) does nothing there: the views and the menu keys drop it and the
# focus goes back to the dialog.
proc qb_modal_window {} {
    if {![qb_has_tk]} { return "" }
    set g [grab current]
    if {$g eq "" || ![winfo exists $g]} { return "" }
    set top [winfo toplevel $g]
    # A posted menu holds the grab too; it takes its keys itself.
    if {$top eq "." || [winfo class $top] eq "Menu"} { return "" }
    return $top
}

proc qb_modal_holds_keys {} {
    set top [qb_modal_window]
    if {$top eq ""} { return 0 }
    set f [focus -lastfor $top]
    if {$f eq "" || ![winfo exists $f]} { set f $top }
    catch {focus -force $f}
    return 1
}

# Makes the shown dialog $w modal until it is withdrawn or destroyed: it
# stays over the main window and holds the grab (taken once the window is
# on the screen).
proc qb_modal_dialog {w} {
    if {![qb_widget_exists $w]} return
    if {[winfo ismapped .]} { wm transient $w . }
    if {![string match *qb_modal_release* [bind $w <Unmap>]]} {
        bind $w <Unmap> +[list qb_modal_release $w %W]
        bind $w <Destroy> +[list qb_modal_release $w %W]
    }
    qb_modal_grab $w 50
}

proc qb_modal_grab {w tries} {
    if {![winfo exists $w] || [wm state $w] eq "withdrawn"} return
    if {[winfo viewable $w] && ![catch {grab $w}]} return
    if {$tries > 0} { after 20 [list qb_modal_grab $w [expr {$tries - 1}]] }
}

proc qb_modal_release {w window} {
    if {$window ne $w} return
    if {[grab current] eq $w} { grab release $w }
}

# A lasting tool window $w titled $title over the main window: one already
# open is raised (result 0); otherwise it is made, withdrawn until its
# contents are placed (result 1).
proc qb_tool_window {w title} {
    if {[winfo exists $w]} {
        wm deiconify $w
        raise $w
        return 0
    }
    toplevel $w
    wm withdraw $w
    wm title $w $title
    if {[winfo ismapped .]} { wm transient $w . }
    return 1
}

# A modal dialog of labelled fields, the current values filled in. `fields`
# is a list of {label value ?type? ?choices?}, type double (the default),
# int, text, check (a check box, value 0 or 1) or choice (a drop-down list
# of the choices, value the index of the one chosen). For a number, choices
# may be {min max}: the range the number must lie in.
# Enter applies (when every number reads as one, in its range), Escape
# cancels. Stores the
# values, in field order, in the caller's variable `var` and returns 1; on
# cancel returns 0 and leaves `var` alone. Without a display the values
# given are applied unchanged.
proc qb_value_dialog {title fields var} {
    upvar 1 $var result
    if {![qb_has_tk]} {
        set result {}
        foreach f $fields { lappend result [lindex $f 1] }
        return 1
    }
    set w .qbvalues[incr ::qb_dialog_count]
    toplevel $w
    wm withdraw $w
    wm title $w $title
    if {[winfo ismapped .]} { wm transient $w . }
    set body [ttk::frame $w.body -padding 12]
    set i 0
    foreach f $fields {
        lassign $f label value type choices
        if {$type eq ""} { set type double }
        set ::qb_dialog($w,$i) $value
        set ::qb_dialog($w,type,$i) $type
        set ::qb_dialog($w,choices,$i) $choices
        ttk::label $body.l$i -text $label
        switch -- $type {
            check {
                ttk::checkbutton $body.e$i -variable ::qb_dialog($w,$i) -onvalue 1 -offvalue 0
            }
            choice {
                ttk::combobox $body.e$i -state readonly -values $choices -width 16
                $body.e$i set [lindex $choices $value]
            }
            default {
                ttk::entry $body.e$i -textvariable ::qb_dialog($w,$i) -width 16 \
                    -justify [expr {$type eq "text" ? "left" : "right"}]
            }
        }
        grid $body.l$i $body.e$i -sticky w -padx 4 -pady 3
        grid configure $body.e$i -sticky ew
        incr i
    }
    grid columnconfigure $body 1 -weight 1
    ttk::label $body.problem -foreground #b00000 -text ""
    grid $body.problem - -sticky w
    set buttons [ttk::frame $w.buttons -padding {12 0 12 12}]
    ttk::button $buttons.ok -text OK -default active -command [list qb_value_dialog_apply $w]
    ttk::button $buttons.cancel -text Cancel -command [list set ::qb_dialog($w,done) 0]
    pack $buttons.cancel $buttons.ok -side right -padx 4
    pack $body -fill both -expand 1
    pack $buttons -fill x
    bind $w <Return> [list qb_value_dialog_apply $w]
    bind $w <KP_Enter> [list qb_value_dialog_apply $w]
    bind $w <Escape> [list set ::qb_dialog($w,done) 0]
    wm protocol $w WM_DELETE_WINDOW [list set ::qb_dialog($w,done) 0]
    qb_place_dialog $w
    if {$i > 0} {
        focus $body.e0
        if {[winfo class $body.e0] eq "TEntry"} {
            $body.e0 selection range 0 end
            $body.e0 icursor end
        }
    }
    catch {grab $w}
    vwait ::qb_dialog($w,done)
    set ok $::qb_dialog($w,done)
    if {$ok} {
        set result {}
        for {set j 0} {$j < $i} {incr j} { lappend result $::qb_dialog($w,$j) }
    }
    catch {grab release $w}
    destroy $w
    array unset ::qb_dialog $w,*
    return $ok
}

proc qb_value_dialog_apply {w} {
    for {set j 0} {[info exists ::qb_dialog($w,$j)]} {incr j} {
        set type $::qb_dialog($w,type,$j)
        if {$type eq "check"} continue
        if {$type eq "choice"} {
            set ::qb_dialog($w,$j) [lsearch -exact $::qb_dialog($w,choices,$j) [$w.body.e$j get]]
            continue
        }
        set value [string trim $::qb_dialog($w,$j)]
        set good [expr {$type eq "text" || [string is $type -strict $value]}]
        set range $::qb_dialog($w,choices,$j)
        set problem ""
        if {!$good} {
            set problem "\"[$w.body.l$j cget -text]\" needs a number"
        } elseif {$type ne "text" && [llength $range] == 2 &&
                  ($value < [lindex $range 0] || $value > [lindex $range 1])} {
            set problem "\"[$w.body.l$j cget -text]\" must be from [lindex $range 0] to [lindex $range 1]"
        }
        if {$problem ne ""} {
            $w.body.problem configure -text $problem
            focus $w.body.e$j
            $w.body.e$j selection range 0 end
            return
        }
        if {$type ne "text"} { set ::qb_dialog($w,$j) $value }
    }
    set ::qb_dialog($w,done) 1
}

# Centres a dialog over the main window and shows it.
proc qb_place_dialog {w} {
    update idletasks
    set x [expr {[winfo rootx .] + ([winfo width .] - [winfo reqwidth $w]) / 2}]
    set y [expr {[winfo rooty .] + ([winfo height .] - [winfo reqheight $w]) / 3}]
    wm geometry $w +[expr {max(0, $x)}]+[expr {max(0, $y)}]
    wm deiconify $w
    raise $w
}

# The KML export settings; "true" lets the export go on, "false" cancels.
proc kml_settings {} {
    set prefs {
        kml_export_longitude "Longitude (degrees)" double
        kml_export_latitude "Latitude (degrees)" double
        kml_export_altitude "Altitude (metres)" double
        kml_export_rotation "Rotation (degrees)" double
        kml_export_name "Name" text
    }
    set fields {}
    foreach {pref label type} $prefs {
        if {![info exists ::prefs_$pref]} {
            set default [expr {$type eq "text" ? "" : 0}]
            if {[qb_command_exists add_pref]} { quib add_pref $pref $default }
            if {![info exists ::prefs_$pref]} { set ::prefs_$pref $default }
        }
        set value [set ::prefs_$pref]
        if {$type ne "text" && ![string is double -strict $value]} { set value 0 }
        lappend fields [list $label $value $type]
    }
    if {![qb_value_dialog "KML Export Settings" $fields values]} {
        return false
    }
    foreach {pref label type} $prefs value $values {
        set ::prefs_$pref $value
    }
    return true
}

# ---------------------------------------------------------------- scene file

set savefile_name ""

# The undo and redo counts, for scripts that check whether a command
# recorded a step.
proc qb_undo_counts {} {
    if {![info exists ::undo_count] || ![info exists ::redo_count]} { return "" }
    return [list $::undo_count $::redo_count]
}

# The program keeps unsaved_changes: it turns 1 with every change of the
# scene and back to 0 when undo or redo return to the scene as it was last
# saved or loaded. Writing 0 tells the program that the scene as it is now
# is the saved one.
proc qb_mark_saved {} {
    if {[info exists ::unsaved_changes]} { set ::unsaved_changes 0 }
    qb_update_title
}

# The program names the scene's file after loading it; the scene then
# holds no unsaved changes.
proc update_savefile_name {name} {
    set ::savefile_name $name
    # The scene's file was just opened or saved there: Open and Save As
    # start in its folder next time.
    if {$name ne ""} {
        qb_chooser_remember load $name
        qb_chooser_remember save $name
    }
    qb_mark_saved
}

# The title shows the save file and a star while changes are unsaved.
proc qb_update_title {} {
    if {![qb_has_tk]} return
    set title Quib
    if {$::savefile_name ne ""} {
        append title " - " [file tail $::savefile_name] " (" [file dirname $::savefile_name] ")"
    }
    if {[info exists ::unsaved_changes] && [string is true -strict $::unsaved_changes]} {
        set title "*$title"
    }
    if {[wm title .] ne $title} { wm title . $title }
}

# Saves the scene to its file (asking for one when it has none); 1 when
# saved.
proc qb_save_scene {} {
    if {![qb_command_exists save_qb]} {
        qb_message_box "Quib Message" "Saving is not available in this build."
        return 0
    }
    set name $::savefile_name
    if {$name eq ""} {
        set name [qb_chooser save "Save As" {{{Quib files} {.qb}} {{All files} {*}}} .qb]
        if {$name eq ""} { return 0 }
    }
    # The program answers 1 when the file was written; a failure was shown
    # and the earlier file is as it was.
    if {[quib save_qb $name] ne "1"} { return 0 }
    update_savefile_name $name
    return 1
}

# Asks before changes would be lost: 1 to go on, 0 to stay. `what` names the
# action ("exiting", "loading a new scene").
proc qb_confirm_unsaved {what} {
    if {![info exists ::unsaved_changes] || ![string is true -strict $::unsaved_changes]} {
        return 1
    }
    set answer [qb_question_box "Unsaved changes" \
        "The scene has unsaved changes.\n\nSave them before $what?"]
    switch -- $answer {
        yes { return [qb_save_scene] }
        no { return 1 }
        default { return 0 }
    }
}

# File > Exit: ask about unsaved changes, save the settings when the user
# wants that, and end the program.
proc qb_exit {} {
    if {![qb_confirm_unsaved "exiting"]} return
    if {[info exists ::prefs_save_settings_on_exit] &&
        [string is true -strict $::prefs_save_settings_on_exit] &&
        [qb_command_exists save_settings]} {
        quib save_settings
    }
    exit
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

# The pop-up menu of the 3D view (entries under the menu key popup3d).
proc popup_3d_menu {x y} {
    if {[qb_widget_exists .popup3d] && [qb_menu_size .popup3d] > 0} {
        tk_popup .popup3d $x $y
    }
}

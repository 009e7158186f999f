# quibplugins.tcl
# The procedures through which the program and plug-ins add entries to the
# Export, Object, Surface, Tools, Vertex and texture-coordinate tools menus,
# and the Plugins menu with its information dialog.

# ---------------------------------------------------------------- added entries

# Help texts of added entries, by menu widget and label; shown on the status
# line while the entry is highlighted.
proc qb_added_menu_entry {key label command help} {
    qb_menu_entry $key "" $label $command
    set m .mbar.$key.menu
    set ::qb_menu_help($m,$label) $help
    if {![info exists ::qb_menu_help_bound($m)] && [winfo exists $m]} {
        bind $m <<MenuSelect>> {qb_menu_show_help %W}
        set ::qb_menu_help_bound($m) 1
    }
}

proc qb_menu_show_help {m} {
    if {[catch {$m entrycget active -label} label]} return
    if {[info exists ::qb_menu_help($m,$label)] && $::qb_menu_help($m,$label) ne ""} {
        display_message $::qb_menu_help($m,$label)
    }
}

proc add_object_menu_item {label command help} {
    qb_added_menu_entry object $label $command $help
}

proc add_surface_menu_item {label command help} {
    qb_added_menu_entry surface $label $command $help
}

proc add_tools_menu_item {label command help} {
    qb_added_menu_entry tools $label $command $help
}

proc add_vertex_menu_item {label command help} {
    qb_added_menu_entry vertex $label $command $help
}

# Tools of the texture-coordinate editor: kept for the editor's own tools
# menu, and offered in the UV menu of the main window.
set qb_uvtools_menu_entries {}
proc add_uvtools_menu_item {label command help} {
    lappend ::qb_uvtools_menu_entries [list $label $command $help]
    qb_added_menu_entry uv $label $command $help
}

# The File menu's Export submenu, made when the first exporter arrives; it
# goes in front of Exit.
proc qb_export_menu {} {
    set m .mbar.file.menu.export
    if {[winfo exists $m]} { return $m }
    menu $m
    set file .mbar.file.menu
    if {[info exists ::qb_menu_index(file,exit)]} {
        set at $::qb_menu_index(file,exit)
        $file insert $at cascade -label "Export" -menu $m
        foreach key [array names ::qb_menu_index file,*] {
            if {$::qb_menu_index($key) >= $at} { incr ::qb_menu_index($key) }
        }
    } else {
        $file add cascade -label "Export" -menu $m
    }
    return $m
}

proc add_export_menu_item {label command} {
    [qb_export_menu] add command -label $label -command $command
}

# ---------------------------------------------------------------- Plugins menu

# The paths of the loaded plug-ins, in load order.
proc qb_plugin_paths {} {
    set paths {}
    foreach {- path} [regexp -all -inline {"([^"]*)" } [quib get_plugin_list]] {
        lappend paths $path
    }
    return $paths
}

qb_menu_entry plugins load "Load plugin..." {qb_plugin_load_dialog}
qb_menu_entry plugins info "Plugin information..." {qb_plugin_info_dialog}

# A submenu names each loaded plug-in; it is remade each time it opens, so
# plug-ins loaded later show too. Entries that plug-ins add to the Plugins
# menu itself follow it.
menu .mbar.plugins.menu.loaded -postcommand qb_plugins_menu_update
.mbar.plugins.menu add cascade -label "Loaded plugins" -menu .mbar.plugins.menu.loaded

proc qb_plugins_menu_update {} {
    set m .mbar.plugins.menu.loaded
    $m delete 0 end
    set paths [qb_plugin_paths]
    if {[llength $paths] == 0} {
        $m add command -label "(none)" -state disabled
    }
    foreach path $paths {
        $m add command -label "[file tail $path]..." \
            -command [list qb_plugin_info_dialog $path]
    }
}

# Asks for a plug-in file; an empty answer means cancelled.
proc qb_plugin_choose_file {} {
    return [tk_getOpenFile -parent . -title "Load plugin" \
        -initialdir [file join $::QUIB_HOME plugins] \
        -filetypes {{"Plugins" {.p}} {"All files" *}}]
}

proc qb_plugin_load_dialog {} {
    set file [qb_plugin_choose_file]
    if {$file ne ""} { quib plugin_load $file }
}

# A dialog listing the loaded plug-ins; the chosen one's About and Info
# texts show beside the list.
proc qb_plugin_info_dialog {{select ""}} {
    set w .plugininfo
    if {![winfo exists $w]} {
        toplevel $w
        wm title $w "Plugins"
        wm transient $w .
        ttk::frame $w.f -padding 8
        ttk::treeview $w.f.list -show tree -selectmode browse -height 12
        $w.f.list column #0 -width 200
        text $w.f.text -width 60 -height 16 -wrap word -relief flat
        $w.f.text tag configure about -font TkHeadingFont
        ttk::button $w.f.close -text "Close" -command [list destroy $w]
        grid $w.f.list $w.f.text -sticky nsew -padx 4 -pady 4
        grid $w.f.close - -sticky e -padx 4 -pady 4
        grid rowconfigure $w.f 0 -weight 1
        grid columnconfigure $w.f 1 -weight 1
        pack $w.f -fill both -expand 1
        bind $w.f.list <<TreeviewSelect>> [list qb_plugin_info_show $w]
        bind $w <Escape> [list destroy $w]
        bind $w <Return> [list destroy $w]
    }
    $w.f.list delete [$w.f.list children {}]
    foreach path [qb_plugin_paths] {
        $w.f.list insert {} end -text [file tail $path] -values [list $path]
    }
    set items [$w.f.list children {}]
    set chosen [lindex $items 0]
    foreach item $items {
        if {[lindex [$w.f.list item $item -values] 0] eq $select} { set chosen $item }
    }
    if {$chosen ne ""} {
        $w.f.list selection set $chosen
        $w.f.list focus $chosen
    }
    qb_plugin_info_show $w
    raise $w
    focus $w.f.list
}

proc qb_plugin_info_show {w} {
    set t $w.f.text
    $t configure -state normal
    $t delete 1.0 end
    set item [lindex [$w.f.list selection] 0]
    if {$item eq ""} {
        $t insert end "No plugins are loaded."
    } else {
        set path [lindex [$w.f.list item $item -values] 0]
        $t insert end [quib get_plugin_about $path] about "\n\n"
        $t insert end [quib get_plugin_info $path] "" "\n\n$path"
    }
    $t configure -state disabled
}

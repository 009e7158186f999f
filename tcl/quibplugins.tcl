# quibplugins.tcl
# The Plugins menu: loading a plug-in file, and the loaded plug-ins with
# their About and Info texts in a dialog. (The entries plug-ins add to the
# other menus come through the add_*_menu_item procedures of quibutil.tcl.)

# The paths of the loaded plug-ins, in load order.
proc qb_plugin_paths {} {
    set paths {}
    foreach {- path} [regexp -all -inline {"([^"]*)" } [quib get_plugin_list]] {
        lappend paths $path
    }
    return $paths
}

qb_menu_entry plugins load "Load Plugin..." qb_plugin_load_dialog
qb_menu_entry plugins info "Plugin Information..." qb_plugin_info_dialog
qb_menu_cascade plugins loaded "Loaded Plugins"

# The submenu names each loaded plug-in; it is remade each time the Plugins
# menu opens, so plug-ins loaded later show too.
proc qb_plugins_menu_update {} {
    set m [qb_menu_widget plugins.loaded]
    if {![winfo exists $m]} return
    $m delete 0 end
    foreach path [qb_plugin_paths] {
        $m add command -label "[file tail $path]..." \
            -command [list qb_plugin_info_dialog $path]
    }
    qb_menu_cascade_update plugins.loaded
}
.mbar.plugins.menu configure -postcommand {sync_ui; qb_plugins_menu_update}

proc qb_plugin_load_dialog {} {
    set file [get_loadfilename "Load Plugin" {{Plugins {*.p}} {{All files} *}}]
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

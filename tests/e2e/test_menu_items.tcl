# The program's and plug-ins' menu-item procedures add working entries to
# the right menus; labels with Tcl specials show unchanged; help texts show
# in the status line; greyed-out menus come alive with their first entry.

proc entry_labels {m} {
    set labels {}
    for {set i 0} {$i < [qb_menu_size $m]} {incr i} {
        if {[$m type $i] ne "separator"} { lappend labels [$m entrycget $i -label] }
    }
    return $labels
}

# The tool plug-ins of the home fill the uv tools cascade at start-up; it
# is greyed only while empty.
check_eq "uv tools cascade greyed only while empty" \
    [.mbar.uv.menu entrycget [qb_menu_find uv tools] -state] \
    [expr {[.mbar.uv.menu.tools index end] eq "none" ? "disabled" : "normal"}]
check_eq "tools menu holds the tools" [lrange [entry_labels .mbar.tools.menu] 0 2] \
    {{Move Tool} {Rotate Tool} {Extrude Tool}}
# The built-in exporters fill the Export cascade at start-up.
check "export cascade holds the built-in exporters" \
    [expr {"STL Binary ( .stl )..." in [entry_labels .mbar.file.menu.export]}]

set label {Ring "split" [x] $y}
set cases {
    add_object_menu_item  .mbar.object.menu      object
    add_surface_menu_item .mbar.surface.menu     surface
    add_tools_menu_item   .mbar.tools.menu       tools
    add_vertex_menu_item  .mbar.vertex.menu      vertex
    add_uvtools_menu_item .mbar.uv.menu.tools    uvtools
}
foreach {proc m name} $cases {
    set ::ran ""
    $proc $label [list set ::ran $name] "help for $name \[1\]"
    set i [qb_menu_size $m]
    incr i -1
    check_eq "$proc label" [$m entrycget $i -label] $label
    $m invoke $i
    check_eq "$proc runs its command" $::ran $name
    # Highlighting the entry shows its help text.
    $m activate $i
    qb_menu_show_help $m
    check_eq "$proc help text" $status_message "help for $name \[1\]"
}
check_eq "tools menu enabled" [.mbar.tools cget -state] normal
check_eq "uv tools cascade enabled" \
    [.mbar.uv.menu entrycget [qb_menu_find uv tools] -state] normal

# Export entries go into the Export cascade of File, above Exit.
set ::ran ""
add_export_menu_item "STL ASCII ( .stl )..." {set ::ran stl}
check_eq "export entry" [lindex [entry_labels .mbar.file.menu.export] end] {STL ASCII ( .stl )...}
.mbar.file.menu.export invoke end
check_eq "export entry runs" $::ran stl
check_eq "export cascade enabled" \
    [.mbar.file.menu entrycget [qb_menu_find file export] -state] normal

# A script's late entry lands above the tail of the File menu.
qb_menu_entry file probe "Probe" {set ::ran probe}
check_eq "file menu order" [entry_labels .mbar.file.menu] {New Open... Import... Save {Save As...} {Save Selection As...} Export {Print Setup...} Print... Probe Exit}

# Accelerators run the entry's command, greyed out or not (the command
# says why it cannot act).
qb_menu_entry tools accel "Accelerated" {set ::ran accel} "Ctrl+Shift+P"
check_eq "accelerator shown" [.mbar.tools.menu entrycget [qb_menu_find tools accel] -accelerator] "Ctrl+Shift+P"
set ::ran ""
focus -force .
event generate . <Control-Shift-Key-P>
update
check_eq "accelerator runs the entry" $::ran accel
qb_menu_set_state tools accel 0
set ::ran ""
event generate . <Control-Shift-Key-P>
update
check_eq "greyed entry's key still runs the command" $::ran accel
check_eq "greyed entry stays greyed" \
    [.mbar.tools.menu entrycget [qb_menu_find tools accel] -state] disabled

# Undo and Redo show the step names and are greyed without one.
check_eq "undo greyed" [.mbar.edit.menu entrycget [qb_menu_find edit undo] -state] disabled
set_undo_string {extrude [2] $d}
check_eq "undo label" [.mbar.edit.menu entrycget [qb_menu_find edit undo] -label] {Undo extrude [2] $d}
check_eq "undo enabled" [.mbar.edit.menu entrycget [qb_menu_find edit undo] -state] normal
set_undo_string ""
check_eq "undo label reset" [.mbar.edit.menu entrycget [qb_menu_find edit undo] -label] "Undo"
set_redo_string "move"
check_eq "redo label" [.mbar.edit.menu entrycget [qb_menu_find edit redo] -label] "Redo move"
set_redo_string ""

# Plug-ins loaded at start-up from the test home: the bad ones are reported
# and skipped, the good ones are listed and described, and the test plug-in's
# commands, undo step, menu entries and script work through the exported
# interface. Run-time loading with plugin_load, and the Plugins menu.

set home $QUIB_HOME
set dir $home/plugins

# ---------------------------------------------------------------- start-up

# a_first records message boxes for the plug-ins loaded after it.
check_eq "start-up message boxes" [llength $e2e_startup_messages] 2
check_match "box for a text file" "Error loading plugin - $dir/bad.p\n$dir/bad.p: *ELF*" \
    [lindex $e2e_startup_messages 0]
check_eq "box for a missing Exit" [lindex $e2e_startup_messages 1] \
    "Error loading plugin - QUIBPluginExit\n$dir/noexit.p: undefined symbol: QUIBPluginExit"

check_eq "plugin list" [quib get_plugin_list] \
    "\"$dir/a_first.p\" \"$dir/testplug.p\" \"$dir/zz_last.p\" \n"
check_eq "plugin info all" [quib get_plugin_info_all] \
    "\"a_first.p\t\ta_first 1.0\ntestplug.p\t\ttestplug 1.0 - plug-in host test\nzz_last.p\t\tzz_last 1.0\n"

check_eq "about" [quib get_plugin_about $dir/testplug.p] "testplug 1.0 - plug-in host test"
check_match "info" "Keeps a counter*\nMenu entries*" [quib get_plugin_info $dir/testplug.p]
check_eq "no info entry point" [quib get_plugin_info $dir/a_first.p] ""
check_eq "about with backslashes" [quib get_plugin_about [string map {/ \\} $dir/testplug.p]] ""
check_eq "about of a refused plug-in" [quib get_plugin_about $dir/refuse.p] ""
check_eq "about of an unknown path" [quib get_plugin_about testplug.p] ""

check_eq "Init texts" [quib testplug_init_info] "testplug.p\n$dir\n$dir/testplug.p"
check_eq "Init ran once" [quib testplug_init_calls] 1

# ---------------------------------------------------------------- interface use

check_eq "argv command through lists" [quib testplug_reverse a {[b]} {$c d}] {3 $c d [b] a}
check_eq "argv command, no words" [quib testplug_reverse] 0
check_eq "command without template ignores words" [quib testplug_plain x y] plain
check_match "template checks the word count" "incorrect number of args*" [quib testplug_bump]
check_eq "preferences read by the plug-in" [quib testplug_prefs] "50 50 1"
set prefs_testplug_step 7
check_eq "plug-in's preference linked to Tcl" [quib testplug_prefs] "50 50 7"
check_match "help of a plug-in command" "testplug_bump <int amount>*" [quib help testplug_bump]

quib testplug_say {hi [x] $y}
check_eq "status line from a plug-in" $status_message {testplug: hi [x] $y}
check_eq "message box from a plug-in" [e2e_messages] [list {testplug says hi [x] $y}]

# ---------------------------------------------------------------- undo

check_eq "bump" [quib testplug_bump 5] 5
check_eq "undo label" $undo_label "Undo testplug bump"
check_eq "aborted step changes nothing" [quib testplug_bump 0] 5
check_eq "aborted step is not recorded" $undo_count 1
quib testplug_bump 2
check_eq "two steps" [list [quib testplug_counter] $undo_count] {7 2}
quib undo
check_eq "undo the second" [quib testplug_counter] 5
quib undo
check_eq "undo the first" [quib testplug_counter] 0
check_eq "redo label" $redo_label "Redo testplug bump"
quib redo
check_eq "redo" [quib testplug_counter] 5

# ---------------------------------------------------------------- scene model

check_eq "version text from the plug-in" [quib testplug_version] [quib get_version_string]

# A plug-in writer on the program's save path: written, then refused once
# the file is read-only.
set saved [file join $e2e(work) plugin_saved.txt]
check_eq "plug-in save" [quib testplug_save $saved "written by a plug-in"] 1
file attributes $saved -permissions 0444
check_eq "plug-in save refused" [quib testplug_save $saved "again"] "the file is read-only"

set calls_before [dict get [quib testplug_selection] calls]
set pyramid [quib testplug_pyramid pyr]
check_match "handle of the new object" {[0-9]*} $pyramid
check_eq "undo label of the plug-in's object" $undo_label "Undo testplug pyramid"
check_match "get_info reports the object" "*pyr*" [quib get_info]
check_match "get_info counts its geometry" "*Object \"pyr\", v 5, s 5, kids 0*Total objects: 2 *surfaces: 5 *vertices: 5*" [quib get_info]
check_eq "object as the plug-in reads it" [quib testplug_describe $pyramid] \
    "name pyr vertices 5 surfaces 5 children 0 edges 8 closed 1 top 1 around_top 4 shared 3 array 1\
 materials 1 colour #3f7fbf apex_uv {0.5 1} triangles 6 mesh_edges 9"
check_eq "name through the built-in command" [quib object_get_name $pyramid] pyr

set sel [quib testplug_selection]
check_eq "new object selected alone" [list [dict get $sel items] [dict get $sel objects] [dict get $sel first]] \
    {1 1 pyr}
check "selection callback heard the change" {[dict get $sel calls] > $calls_before}
check_eq "closed object has no outline edges" [dict get $sel outline] 0
set depth $undo_count
quib set_select_mode 3
quib select_all
set sel [quib testplug_selection]
check_eq "vertex snapshot" [list [dict get $sel mode] [dict get $sel items]] {3 5}
while {$undo_count > $depth} { quib undo }

quib undo
check "undo takes the object out" {![string match "*pyr*" [quib get_info]]}
check_eq "plug-in answers nothing for an object out of the scene" [quib testplug_describe $pyramid] ""
check_eq "former selection back" [dict get [quib testplug_selection] objects] 0
quib redo
check_match "redo puts it back" "*pyr*" [quib get_info]
check_eq "same object after redo" [dict get [quib testplug_describe $pyramid] vertices] 5
check_eq "a handle that names nothing is refused" [quib testplug_describe 12345] ""
quib undo

# A big object built, edited and partly freed by the plug-in with the record
# functions: the freed records' handles are refused, the live ones taken.
set grid [quib testplug_grid 200]
check_eq "grid counts after the plug-in's edits" [lrange $grid 8 end] "vertices 40401 surfaces 39999 second_corners 3 third_corners 4"
check_eq "object of the grid is live" [quib testplug_live [dict get $grid object]] live
check_eq "vertex kept by the grid is live" [quib testplug_live [dict get $grid live_vertex]] live
check_eq "a freed vertex from Tcl is refused" [quib testplug_live [dict get $grid freed_vertex]] ""
check_eq "a freed surface from Tcl is refused" [quib testplug_live [dict get $grid freed_surface]] ""
check_match "grid in the scene" "*Object \"grid\", v 40401, s 39999*" [quib get_info]
quib undo

# ---------------------------------------------------------------- menu entries

proc entry_index {menu label} {
    for {set i 0} {$i <= [$menu index end]} {incr i} {
        if {[$menu type $i] ni {separator tearoff} && [$menu entrycget $i -label] eq $label} {
            return $i
        }
    }
    return -1
}

set tools .mbar.tools.menu
set i [entry_index $tools {Bump "counter" [$one]}]
check "tools entry keeps quotes, brackets and dollars" {$i >= 0}
$tools invoke $i
check_eq "tools entry runs its command" [quib testplug_counter] 6
quib undo

foreach {menu label amount} {
    .mbar.object.menu "Testplug object" 10
    .mbar.surface.menu "Testplug surface" 100
    .mbar.vertex.menu "Testplug vertex" 1000
    .mbar.uv.menu.tools "Testplug uv" 10000
} {
    set i [entry_index $menu $label]
    check "entry $label" {$i >= 0}
    if {$i >= 0} {
        $menu invoke $i
        check_eq "entry $label runs" [quib testplug_counter] [expr {5 + $amount}]
        quib undo
    }
}

# The help text shows on the status line while the entry is highlighted.
set status_message ""
$tools activate [entry_index $tools {Bump "counter" [$one]}]
event generate $tools <<MenuSelect>>
check_eq "help on the status line" $status_message "Adds one to the test counter"

set export .mbar.file.menu.export
$export invoke [entry_index $export "Testplug export ( .tp )..."]
.mbar.plugins.menu invoke [entry_index .mbar.plugins.menu "Testplug dialog..."]
check_eq "script entries reach the plug-in's script" $testplug_dialog_calls {export plugins}

# ---------------------------------------------------------------- Plugins menu

set loaded .mbar.plugins.menu.loaded
qb_plugins_menu_update
check_eq "loaded plug-ins submenu" \
    [lmap i {0 1 2} {$loaded entrycget $i -label}] {a_first.p... testplug.p... zz_last.p...}
check_eq "submenu entry enabled" \
    [.mbar.plugins.menu entrycget [entry_index .mbar.plugins.menu "Loaded Plugins"] -state] normal
$loaded invoke 1
update
check "information dialog" {[winfo exists .plugininfo]}
set text [.plugininfo.f.text get 1.0 end]
check_match "dialog shows About and Info" "testplug 1.0 - plug-in host test\n\nKeeps a counter*" $text
check_eq "dialog lists the plug-ins" [llength [.plugininfo.f.list children {}]] 3
event generate .plugininfo.f.list <Escape>
update
check "Escape closes the dialog" {![winfo exists .plugininfo]}

# ---------------------------------------------------------------- plugin_load

quib plugin_load $dir/bad.p
check_match "bad.p at run time" "Error loading plugin - $dir/bad.p\n*ELF*" [lindex [e2e_messages] 0]
quib plugin_load $dir/missing.p
check_match "missing file" "Error loading plugin - $dir/missing.p\n*No such file*" [lindex [e2e_messages] 0]
quib plugin_load $dir/refuse.p
check_eq "refusal shows no box" [e2e_messages] {}
check_eq "nothing added by failures" [llength [qb_plugin_paths]] 3

# A second load of the same file runs Init again; the plug-in guards itself.
quib plugin_load $dir/testplug.p
check_eq "second Init" [quib testplug_init_calls] 2
check_eq "listed twice" [lrange [qb_plugin_paths] 2 end] [list $dir/zz_last.p $dir/testplug.p]

# A name relative to the home folder is a file, not a system library name.
quib plugin_load plugins/zz_last.p
check_eq "relative path" [lindex [qb_plugin_paths] end] plugins/zz_last.p

# The Plugins menu's Load entry asks for a file.
e2e_answer_choosers $dir/a_first.p
.mbar.plugins.menu invoke [qb_menu_find plugins load]
check_eq "loaded from the menu" [lindex [qb_plugin_paths] end] $dir/a_first.p
e2e_answer_choosers ""
.mbar.plugins.menu invoke [qb_menu_find plugins load]
check_eq "cancelled load" [llength [qb_plugin_paths]] 6

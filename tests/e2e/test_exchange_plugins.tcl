# The exchange plug-ins in the running program: MSH import through File >
# Import (textures beside the file), a malformed MSH file, MSH and .x export
# through File > Export and the choosers, the .x options dialog with its
# cancel during a long export, and an options file that holds Tcl.

source [file join [file dirname [info script]] exchange_helpers.tcl]

set fixtures [file normalize [file join [file dirname [info script]] .. fixtures msh]]
set work $e2e(work)
set opt_file [file join $env(QUIB_HOME) plugins Meshframe.opt]
set opt_saved [expr {[file exists $opt_file] ? [read_file $opt_file] : ""}]

check_eq "MSH files are recognised" [quib file_is_recognized_geometry hull.msh] yes

# ---------------------------------------------------------------- import

file copy [file join $fixtures hull.msh] [file join $work hull.msh]
file mkdir [file join $work maps]
file copy [file join $fixtures maps hull.png] [file join $work maps hull.png]
e2e_answer_choosers [file join $work hull.msh]
qb_menu_invoke file import
check_eq "one object per group, the last group first" [names] {fin wedge}
set texture_names {}
foreach image [quib get_textures] { lappend texture_names [quib entity_get_value $image name] }
check_match "the texture beside the file is loaded" "*maps/hull.png*" $texture_names
set wedge [lindex [world_children] 1]
check_eq "the wedge has its triangles" [llength [quib object_get_surfaces $wedge]] 2
quib undo
check_eq "one undo takes the import back" [names] {}
quib redo

# A malformed file: the message, nothing added.
write_file [file join $work bad.msh] "MSHX1\nGROUPS 1\nGEOM 3 1\n0 0 0\n1 0 0\n0 1 0\n0 1 7\nMATERIALS 0\nTEXTURES 0\n"
e2e_messages
e2e_answer_choosers [file join $work bad.msh]
qb_menu_invoke file import
check_eq "malformed MSH refused" $status_message "could not import [file join $work bad.msh]"
check_eq "its message names the file, with one prefix" [lindex [e2e_messages] 0] \
    "msh : could not read '[file join $work bad.msh]': triangle vertex index outside the group at line 7 while reading group 1"
check_eq "nothing added" [names] {fin wedge}

# ---------------------------------------------------------------- MSH export

set msh [file join $work out.msh]
e2e_answer_choosers $msh
check "MSH export entry" [export_entry "Orbiter MSH files ( .msh )..."]
check_match "MSH written" "MSHX1\nGROUPS 2\nLABEL wedge\n*" [read_file $msh]
check_eq "and read back" [quib load_file $msh] 1
check_eq "the same objects again" [names] {fin wedge fin wedge}
quib undo

# ---------------------------------------------------------------- .x export

write_file $opt_file 00001111000010100101001111101100000000000000000006
check "Meshframe export entry" [export_entry "Meshframe ( .x )..."]
check "the options dialog is shown" {[winfo ismapped .meshframe_save]}
set ::xdx_opt(9) 1
set x [file join $work out.x]
e2e_answer_choosers $x
.meshframe_save.buttons.export invoke
check "the .x file is written" [file exists $x]
check_match "a text .x file" "xof 0302txt 0064\n*Frame WORLD*Mesh wedge*" [read_file $x]
check_eq "the options are kept beside the plug-in" [read_file $opt_file] \
    00001111010010100101001111101100000000000000000006
check "the dialog closes after the export" {![winfo ismapped .meshframe_save]}
check_eq "status" $status_message "Ready !"

# Cancel while a long export runs: no file, the options file as it was.
set text "MSHX1\nGROUPS 1\nGEOM 2000 1999\n"
for {set i 0} {$i < 2000} {incr i} { append text "$i 0 [expr {$i % 2}]\n" }
for {set i 0} {$i < 1999} {incr i} { append text "$i [expr {$i + 1}] [expr {($i + 2) % 2000}]\n" }
append text "MATERIALS 0\nTEXTURES 0\n"
write_file [file join $work strip.msh] $text
check_eq "a long strip" [quib load_file [file join $work strip.msh]] 1
set before [read_file $opt_file]
quib xdx_main
set ::xdx_opt(9) 0
set cancelled [file join $work cancelled.x]
e2e_answer_choosers $cancelled
# The cancel button is pressed as soon as the export processes events.
after idle {.meshframe_save.buttons.cancel invoke}
.meshframe_save.buttons.export invoke
check "no file after cancel" {![file exists $cancelled]}
check_eq "no temporary file either" [glob -nocomplain -directory $work cancelled*] {}
check_eq "options file unchanged" [read_file $opt_file] $before
check_eq "the user is told" $status_message "*** Abort by User ! ***"
check "the dialog is gone" {![winfo exists .meshframe_save]}

# The options file is data: Tcl in it runs nothing.
write_file $opt_file {[exit 7]$env(HOME)}
quib xdx_main
check "still running, the dialog open" {[winfo ismapped .meshframe_save]}
check_eq "the odd characters reach the dialog as they are" [string range $::xdx_given 0 17] {[exit 7]$env(HOME)}
.meshframe_save.buttons.cancel invoke

if {$opt_saved eq ""} { file delete $opt_file } else { write_file $opt_file $opt_saved }

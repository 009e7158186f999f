# Start-up reaches the main loop with the main window and no Tcl error on
# the console (the runner fails the test on one), and the command spine
# answers: list, help, words with Tcl specials, unknown commands.

check "main window is mapped" {[winfo ismapped .]}
check_eq "title without a file" [wm title .] "Quib"
set keys {}
foreach w [winfo children .mbar] { lappend keys [winfo name $w] }
check_eq "menu bar" $keys {file edit select object surface vertex tools uv view plugins help}
foreach key $keys {
    check "menu $key" {[winfo exists .mbar.$key.menu]}
}
check "status line" {[winfo exists .status.message] && [winfo exists .status.coors] && [winfo exists .status.size]}
check "progress bar hidden" {![winfo ismapped .status.progress]}

# Events keep running: the main loop is there.
after 20 {set ::e2e_tick 1}
vwait ::e2e_tick
check "event loop runs" {$::e2e_tick == 1}

# Before its first frame each view draws a small selected scene into its
# back buffer, unseen, so the GL builds its code for such drawing at
# start-up.
# Nothing of it stays: the scene, the selection and the history are empty,
# and each view's first picture is the one it draws again.
check_eq "empty scene at start" [world_children] {}
check_eq "nothing selected at start" [quib get_selected_objects] {}
check_eq "selection box at start" [list [quib get_selection_size] [quib get_selection_centre]] {{0 0 0} {0 0 0}}
check_eq "hierarchy unchanged at start" [quib hier_has_changed] false
check_eq "no undo step at start" $undo_count 0
set first_pictures {}
foreach {name label id projection} $qb_view_table {
    set img [view_image $name]
    lappend first_pictures [$img data -format png]
    image delete $img
}
quib redraw_all
foreach {name label id projection} $qb_view_table picture $first_pictures {
    set img [view_image $name]
    check "view $name first picture drawn again" {[$img data -format png] eq $picture}
    image delete $img
}

# Help > Command List shows what `quib list` gives.
.mbar.help.menu invoke [qb_menu_find help commands]
update
check "command list window" {[winfo exists .commands]}
check_eq "command list text" [string trim [.commands.f.t get 1.0 end]] [string trim [quib list]]
destroy .commands

check_eq "empty quib" [quib] ""
check_eq "unknown command" [quib no_such_command] "command not found"
check_eq "case matters" [quib List] "command not found"
check_eq "help list" [quib help list] "list \nget a list of all Quib commands"
check_eq "help usage" [quib help] "usage: help <command> (enter 'list' for list of all commands)"
check_eq "help unknown" [quib help nothing_here] ""
check_eq "platform" [quib get_platform] "Linux"
check_eq "version" [quib get_version_string] "Quib 8.5.55"
check_eq "version number" [quib get_version_number] "8.500000"
check_match "list has help" "*\nhelp  \"help <command> - gives help text for specified command\"\n*" "\n[quib list]"
check_match "wrong word count" "incorrect number of args for execute (should be 1, got 2)*" [quib execute a b]

# A text with Tcl specials reaches the status line literally.
set text {C:\models\[box] $HOME "quoted" {brace}}
quib execute "true"
display_message $text
check_eq "literal status text" $status_message $text

check_eq "version variable" $quib_version_string "Quib 8.5.55"
check "undo_count is read-only" {[catch {set undo_count 5}]}
set QUIB_HOME /somewhere/else
check_eq "platform after QUIB_HOME change" [quib get_platform] "Linux"

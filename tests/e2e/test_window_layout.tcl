# The view area's four labelled panes and the single-view switch, the
# progress bar with Escape, and the title that names the save file.

set panes {top Top front Front left Left 3d 3D}
foreach {name label} $panes {
    check_eq "pane $name label" [.views.$name.head.label cget -text] $label
    check "pane $name shown" {[winfo ismapped .views.$name]}
}
check "panes side by side" {[winfo rootx .views.front] > [winfo rootx .views.top]}
check "panes stacked" {[winfo rooty .views.left] > [winfo rooty .views.top]}

# View > 3D View Only: one pane fills the area; Four Views brings all back.
.mbar.view.menu invoke [qb_menu_find view 3d]
update
check "3D alone" {[winfo ismapped .views.3d] && ![winfo ismapped .views.top]}
check "3D fills the area" {[winfo width .views.3d] > [winfo width .views] * 9 / 10}
.mbar.view.menu invoke [qb_menu_find view quad]
update
foreach {name label} $panes {
    check "pane $name back" {[winfo ismapped .views.$name]}
}
# The pane's maximise button toggles it alone and back.
.views.front.head.max invoke
update
check "front alone" {[winfo ismapped .views.front] && ![winfo ismapped .views.3d]}
.views.front.head.max invoke
update
check "quad again" {[winfo ismapped .views.3d]}

# Progress: shown only above 0; Escape while shown asks to stop.
set escape_pressed 0
focus -force .views.top
event generate .views.top <Key-Escape>
check_eq "escape with no progress" $escape_pressed 0
set_progress_bar 30
update
check "progress shown" {[winfo ismapped .status.progress]}
check "progress value" {[.status.progress cget -value] == 30}
event generate .views.top <Key-Escape>
check_eq "escape during progress" $escape_pressed 1
set_progress_bar 0
update
check "progress hidden" {![winfo ismapped .status.progress]}
check_eq "the end of the work forgets an escape it did not read" $escape_pressed 0
# Keys over a view during long work run nothing in the program: Escape
# stops the work but leaves the selection; the view's delete key deletes
# nothing.
set cube [quib new_cube]
quib clear_selection
quib object_select $cube
set gl [qb_view_widget top]
focus -force $gl
set_progress_bar 40
event generate $gl <Key-period>
check_eq "the delete key of the views deletes nothing during work" [quib object_get_children [quib get_world]] "$cube "
event generate $gl <Key-Escape>
check_eq "escape over a view during work asks to stop" $escape_pressed 1
check_eq "and keeps the selection" [quib object_is_selected $cube] true
# The program saw the key down and stopped the work before the press came
# through: once the work is over that press is spent; the next clears the
# selection.
set qb_escape_pending 1
set_progress_bar 0
event generate $gl <Key-Escape>
check_eq "the escape that stopped the work keeps the selection" [quib object_is_selected $cube] true
event generate $gl <Key-Escape>
check_eq "the next escape over a view clears the selection" [quib object_is_selected $cube] false
# The key seen down went to another window: no press comes, and the next
# Escape over a view is not taken for it.
quib object_select $cube
set_progress_bar 20
set qb_escape_pending 1
set_progress_bar 0
# (Waited for in steps: on a busy machine the queued redraws can hold the
# forgetting back well past its 100 ms.)
for {set i 0} {$i < 200 && $::qb_escape_pending} {incr i} {
    after 50 {set ::no_press_came 1}
    vwait ::no_press_came
}
event generate $gl <Key-Escape>
check_eq "a pending escape whose press never came is forgotten" [quib object_is_selected $cube] false
# A new piece of work forgets an escape seen before it.
set qb_escape_pending 1
set_progress_bar 10
set_progress_bar 0
quib object_select $cube
event generate $gl <Key-Escape>
check_eq "an escape after new work clears the selection" [quib object_is_selected $cube] false
set_progress_bar 10
check_eq "new progress forgets an old escape" $escape_pressed 0
set_progress_bar 0

# The title names the save file and marks unsaved changes.
update_savefile_name [file join $e2e(work) "my scene.qb"]
check_eq "title" [wm title .] "Quib - my scene.qb ($e2e(work))"
set unsaved_changes 1
check_eq "title unsaved" [wm title .] "*Quib - my scene.qb ($e2e(work))"
set unsaved_changes 0
check_eq "title saved" [wm title .] "Quib - my scene.qb ($e2e(work))"

# Status read-outs show in the status line.
set coors "X 1.000 Y 2.000 Z 3.000"
update
check_eq "coordinates shown" [.status.coors cget -text] "X 1.000 Y 2.000 Z 3.000"

# The message has most of the status line; a message too long for it keeps
# its start and its end, and the whole text shows while the pointer is on
# it. Read-outs show long numbers whole.
set coors "X 0.000 Y 0.000 Z 0.000"
set size "W 1.000 H 1.000 D 1.000"
display_message "short"
update
set font [ttk::style lookup Status.TLabel -font]
if {$font eq ""} { set font TkDefaultFont }
check "message wider than both read-outs together" \
    {[winfo width .status.message] > [winfo width .status.coors] + [winfo width .status.size]}
check_eq "short message whole" [.status.message cget -text] "short"
set coors "X -123.456 Y -123.456 Z -123.456"
set size "W 1000.000 H 1000.000 D 1000.000"
update
foreach field {coors size} {
    check "$field shown whole" \
        {[winfo width .status.$field] >= [font measure $font [set $field]]}
}
set height [winfo height .status]
set long "File /home/someone/projects/spaceship/models/exports/final version/parts/left/hull-and-wings-with-engines-and-landing-gear.obj written"
display_message $long
update
set shown [.status.message cget -text]
check_match "long message keeps its start" "File /home/someone/*" $shown
check_match "and its end" "*-gear.obj written" $shown
check "and says it was cut" {[string first "\u2026" $shown] > 0}
check "cut to the field" {[font measure $font $shown] < [winfo width .status.message]}
check_eq "the message itself is whole" $status_message $long
event generate .status.message <Enter>
update
check "pointer on it shows the whole text" {[winfo ismapped .statustip]}
check_eq "whole text" [.statustip.text cget -text] $long
event generate .status.message <Leave>
update
check "and hides when it leaves" {![winfo ismapped .statustip]}
display_message "two\nlines"
update
check_eq "a line break shows as a blank" [.status.message cget -text] "two lines"
check_eq "the status line stays one line high" [winfo height .status] $height
# A wider window shows more of it.
set geometry [wm geometry .]
wm geometry . 1270x[winfo height .]
display_message $long
update
check "more in a wider window" {[string length [.status.message cget -text]] > [string length $shown]}
wm geometry . $geometry
update

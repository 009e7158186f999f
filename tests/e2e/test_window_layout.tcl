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

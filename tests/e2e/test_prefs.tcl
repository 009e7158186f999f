# Preferences: linked to Tcl, edited in the Preferences dialog, saved with
# save_settings and read back by a second quib started with the same $HOME.

check_eq "linked int" $prefs_undo_levels2 50
check_eq "linked string" $prefs_render_type "POV"
check_eq "settings file of the runner was read" $prefs_show_startup_tips 0
check "menu entry" {[info exists qb_menu_index(edit,prefs)]}

# The dialog: Enter applies, Escape cancels, bad values are refused.
show_preferences_dialog
update
check "dialog open" {[winfo exists .prefs]}
check_eq "current value filled in" $qbpref_edit(fov) 50
check_eq "colours shown as colours" $qbpref_edit(col_box) "#0080ff"
set qbpref_edit(fov) 60
set qbpref_edit(col_box) "#112233"
set qbpref_edit(gridsnap) 1
focus -force .prefs
update
event generate .prefs <Return>
update
check "Enter closes" {![winfo exists .prefs]}
check_eq "Enter applied" $prefs_fov 60
check_eq "colour applied" [format 0x%06X $prefs_col_box] 0x112233
check_eq "check box applied" $prefs_gridsnap 1

show_preferences_dialog
update
set qbpref_edit(fov) 70
qbprefs_defaults
check_eq "Defaults fill the dialog" $qbpref_edit(fov) 50
check_eq "Defaults leave the live value" $prefs_fov 60
focus -force .prefs
update
event generate .prefs <Escape>
update
check "Escape closes" {![winfo exists .prefs]}
check_eq "Escape cancelled" $prefs_fov 60

show_preferences_dialog
update
set qbpref_edit(fov) abc
set qbpref_edit(col_grid) "pink"
check_eq "bad values refused" [qbprefs_apply] 0
check_match "refusal shown" "*fov: 'abc' is not a valid value*col_grid*" [join [e2e_messages]]
check_eq "refused value kept" $prefs_fov 60
set ::qbprefs_filter "undo_lev"
update
check_eq "search filters the list" [.prefs.book.all.tree children {}] "undo_levels2"
qbprefs_close

# The tips window.
show_tip
update
check "tip shown" {[winfo exists .tips] && [.tips.text cget -text] ne ""}
set first [.tips.text cget -text]
qb_next_tip
check_eq "next tip" $prefs_current_tip 1
check "another text" {[.tips.text cget -text] ne $first}
destroy .tips

# Save, then a second quib reads the values.
set prefs_undo_levels2 77
set prefs_render_type {say "hi" C:\dir\ [x] $y}
quib add_pref e2e_added first
check_eq "added preference linked" $prefs_e2e_added first
set prefs_e2e_added {second "value"}
set prefs_realtime_mirror 1
quib save_settings
set file [file join $env(HOME) quibprefs8.txt]
set f [open $file]
set saved [read $f]
close $f
check_match "header" "QBPR 12\n*" $saved
check_match "int saved" "*\nundo_levels2 77\n*" $saved
set want {render_type "say \"hi\" C:\\dir\\ [x] $y"}
check "string saved quoted and escaped" {[string first "\n$want\n" $saved] >= 0}
set want {e2e_added "second \"value\""}
check "added preference saved" {[string first "\n$want\n" $saved] >= 0}
check "not-saved preference absent" {[string first realtime_mirror $saved] < 0}

set second [file join $e2e(work) second.tcl]
set f [open $second w]
puts $f {
    quib add_pref e2e_added default
    puts "EARLY [list $prefs_e2e_added]"
    after idle {
        puts "VALUES [list $prefs_undo_levels2 $prefs_fov [format 0x%06X $prefs_col_box] \
            $prefs_render_type $prefs_e2e_added $prefs_realtime_mirror]"
        flush stdout
        exit 0
    }
}
close $f
set saved_scripts $env(QUIB_USER_SCRIPTS)
set env(QUIB_USER_SCRIPTS) $second
catch {exec [file readlink /proc/self/exe] 2>@1} out
set env(QUIB_USER_SCRIPTS) $saved_scripts
check_match "added preference has its default before the second read" "*EARLY default\n*" $out
regexp {\nVALUES ([^\n]*)} $out -> values
check_eq "values came back" $values [list 77 60 0x112233 {say "hi" C:\dir\ [x] $y} \
    {second "value"} 0]

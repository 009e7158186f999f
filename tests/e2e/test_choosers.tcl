# File choosers: answers from the queue, the filter list as the program
# builds it, the folder remembered per kind, a real Tk dialog that starts
# there and cancels to empty, and a Tcl error inside a chooser as a cancel.

# Before any file was chosen, every chooser starts in the folder the
# program was started from, not in the program's own home folder (its
# current folder).
proc same_folder {a b} {
    file stat $a sa
    file stat $b sb
    expr {$sa(dev) == $sb(dev) && $sa(ino) == $sb(ino)}
}
foreach kind {load import save export texture folder} {
    check "$kind starts where the program was started" \
        {[same_folder [qb_chooser_folder $kind] $env(PWD)]}
    check "$kind not in the home folder" {![same_folder [qb_chooser_folder $kind] [pwd]]}
}

set dir [file join $e2e(work) {models [a]}]
file mkdir $dir
set filters {{ { Geometry files} { .qb .3ds } } { { All files} { *} } }

e2e_answer_choosers [file join $dir box.qb] ""
check_eq "import answer" [get_importfilename "Import" $filters] [file join $dir box.qb]
check_eq "cancel is empty" [get_importfilename "Import" $filters] ""
check_eq "import folder remembered" [qb_chooser_folder import] $dir

# With no queue the real dialog opens in the remembered folder; Escape
# cancels it.
e2e_real_choosers
when_shown .__tk_filedialog {
    set ::seen_dir $::tk::dialog::file::__tk_filedialog(selectPath)
    key [focus] Escape
}
check_eq "real dialog cancelled" [get_importfilename "Import" $filters] ""
check_eq "real dialog starts in the remembered folder" $::seen_dir $dir

# The save box starts on the filter the program chose.
set fsBox(currentfilter) 1
when_shown .__tk_filedialog {
    set ::seen_type $::qb_chooser_type
    key [focus] Escape
}
check_eq "save dialog cancelled" [get_exportfilename "Export" $filters .qb] ""
check_eq "save dialog filter" $::seen_type "All files"

e2e_queued_choosers

# A chooser whose dialog raises a Tcl error answers empty.
rename qb_chooser_ask e2e_saved_chooser_ask
proc qb_chooser_ask {kind title types suffix} { error "dialog broke" }
foreach p {get_importfilename get_loadfilename get_opentexturename get_exportfilename} {
    check_eq "$p error is cancel" [$p "Title" $filters] ""
}
check_eq "get_exportfolder error is cancel" [get_exportfolder "Folder"] ""
rename qb_chooser_ask {}
rename e2e_saved_chooser_ask qb_chooser_ask

# A malformed filter list is a cancel too, whatever the dialog would answer.
e2e_answer_choosers [file join $dir box.qb]
check_eq "malformed filter is cancel" [get_loadfilename "Load" "{ { broken"] ""

e2e_answer_choosers $dir
check_eq "folder answer" [get_exportfolder "Export to"] $dir
check_eq "folder remembered" [qb_chooser_folder folder] $dir

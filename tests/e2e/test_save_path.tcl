# Saving through the File menu, as every writer does: a read-only file is
# refused and kept, a symbolic link stays a link to the rewritten file with
# its permissions, and a save past the file-size limit fails with its reason
# while the program, the scene and the earlier file live on.
# e2e-ulimit-f: 96

proc file_entry {tag} {
    .mbar.file.menu invoke [qb_menu_find file $tag]
}

proc contents {name} {
    set fh [open $name rb]
    set text [read $fh]
    close $fh
    return $text
}

quib new_cube
set dir [file join $e2e(work) saves]
file mkdir $dir

# Read-only: Save As over it is refused with the reason, the file is kept.
set ro [file join $dir ro.qb]
set fh [open $ro w]
puts -nonewline $fh "do not touch"
close $fh
file attributes $ro -permissions 0444
e2e_messages
e2e_answer_choosers $ro
file_entry saveas
set messages [e2e_messages]
check_eq "one message" [llength $messages] 1
check_match "read-only named" "*ro.qb*the file is read-only*" [lindex $messages 0]
check_eq "read-only file kept" [contents $ro] "do not touch"
check "save file not taken over" {$savefile_name ne $ro}

# A symbolic link: the file it points to is written, the link stays.
set real [file join $dir real.qb]
set fh [open $real w]
puts -nonewline $fh old
close $fh
file attributes $real -permissions 0640
set link [file join $dir link.qb]
file link -symbolic $link real.qb
e2e_answer_choosers $link
file_entry saveas
check_eq "no message" [e2e_messages] {}
check_eq "link stays a link" [file type $link] link
check_match "target rewritten" "QUIB*" [contents $real]
check_eq "permissions kept" [file attributes $real -permissions] 00640

# An export goes the same way.
set stl [file join $dir link.stl]
file link -symbolic $stl real.qb
check_eq "export through a link" [quib exporter_write_file STLASC $stl] OK
check_eq "export link stays a link" [file type $stl] link
check_match "export wrote the target" "solid*" [contents $real]

# The file-size limit (96 KiB here): a save that outgrows it fails with
# the reason; the earlier file, the scene and the program stay.
set big [file join $dir big.qb]
set fh [open $big w]
puts -nonewline $fh earlier
close $fh
for {set i 0} {$i < 300} {incr i} { quib new_cube }
set objects [llength [quib object_get_children [quib get_world]]]
e2e_answer_choosers $big
file_entry saveas
set messages [e2e_messages]
check_eq "one message for the limit" [llength $messages] 1
check_match "limit named" "An error occurred when writing*big.qb*file-size limit*earlier file*unchanged*" \
    [lindex $messages 0]
check_eq "the status line says the save failed" $status_message "could not save $big"
check_eq "earlier file kept" [contents $big] earlier
check_eq "no temporary file left" [lsort [glob -tails -directory $dir *]] [lsort {ro.qb real.qb link.qb link.stl big.qb}]
check_eq "scene intact" [llength [quib object_get_children [quib get_world]]] $objects

# Save As of a new file that outgrows the limit: the reason, and no
# earlier file spoken of since there was none.
set fresh [file join $dir fresh.qb]
e2e_answer_choosers $fresh
file_entry saveas
set messages [e2e_messages]
check_eq "new file: one message" [llength $messages] 1
check_match "new file: the limit named" "*fresh.qb*file-size limit*" [lindex $messages 0]
check "new file: no earlier file spoken of" {![string match "*earlier*" [lindex $messages 0]]}
check "new file: nothing left behind" {![file exists $fresh]}
check_eq "new file: the status line says the save failed" $status_message "could not save $fresh"

# Save As where no file can be made: the real reason is named, whether the
# folder is missing or is one that takes no new files.
foreach {name reason} [list [file join $dir none x.qb] "the folder [file join $dir none] does not exist" \
                           /proc/x.qb "no new files can be made in the folder /proc"] {
    e2e_answer_choosers $name
    file_entry saveas
    check_eq "save as $name: the reason" [e2e_messages] [list "can't open file '$name' for writing: $reason"]
    check_eq "save as $name: the status line" $status_message "could not save $name"
    check "save as $name: the save file stays" {$savefile_name ne $name}
}

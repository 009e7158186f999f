# Helpers of the exchange-format scripts: the world's objects and names,
# whole files read and written, and File > Export entries by label.

proc names {} {
    set n {}
    foreach o [world_children] { lappend n [quib object_get_name $o] }
    return $n
}
proc read_file {name} {
    set fh [open $name rb]
    set text [read $fh]
    close $fh
    return $text
}
proc write_file {name text} {
    file mkdir [file dirname $name]
    set fh [open $name wb]
    puts -nonewline $fh $text
    close $fh
}
# Invokes the File > Export entry with that label.
proc export_entry {label} {
    set m .mbar.file.menu.export
    for {set i 0} {$i <= [$m index end]} {incr i} {
        if {[$m type $i] eq "command" && [$m entrycget $i -label] eq $label} {
            $m invoke $i
            return 1
        }
    }
    return 0
}

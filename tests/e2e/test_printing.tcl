# Printing a view through File > Print Setup... and Print...: a private
# print server with one PDF printer receives the page; the page, rendered
# back with pdftoppm, shows the view's cube on a white page, with the
# white-background preference on and off. A print with no printer at all
# says so in a message box.

# The server folder is outside the (private) work folder: the print
# filters run as another user.
set server_dir [exec mktemp -d /tmp/quib-print-server-XXXXXX]
set server_script [file join [file dirname $env(QUIB_E2E_SCRIPT)] print_server.sh]

# With no print server to reach, printing fails with the message box.
set env(CUPS_SERVER) [file join $e2e(work) no-server.sock]
quib new_cube
quib windows_print_dialog 3
check_match "no printer: message box" "failed to print: StartDoc failed - error code *" [lindex [e2e_messages] end]
check_eq "no printer: status line" $status_message "printing aborted"
check_eq "unknown view: nothing" [quib windows_print_dialog 99] ""

# Menu entries.
check "File > Print Setup..." {[qb_menu_find file print_setup] ne ""}
check "File > Print..." {[qb_menu_find file print] ne ""}

if {[catch {exec $server_script start $server_dir} socket]} {
    puts "printing through a PDF printer not tested here: $socket"
    file delete -force $server_dir
    finish
}
set env(CUPS_SERVER) $socket
set pdf_dir [file join [lindex [split [exec getent passwd [exec id -un]] :] 5] PDF]

# A PDF written after the given time, once the printer has written it
# whole (its end marker there), waited for up to 30 s.
proc pdf_done {after} {
    foreach f [glob -nocomplain -directory $::pdf_dir *.pdf] {
        if {[file mtime $f] < $after || [file size $f] < 16} continue
        set fh [open $f rb]
        seek $fh -16 end
        set tail [read $fh]
        close $fh
        if {[string first "%%EOF" $tail] >= 0} { return $f }
    }
    return ""
}
proc wait_for_pdf {after} {
    for {set i 0} {$i < 150} {incr i} {
        set f [pdf_done $after]
        if {$f ne ""} { return $f }
        after 200
        update
    }
    return ""
}

# The page as a photo image at 30 dots per inch (A4: 248 x 351 pixels).
proc page_image {pdf} {
    set base [file join $::e2e(work) page-[incr ::pages]]
    exec pdftoppm -r 30 -singlefile -png $pdf $base
    image create photo -file $base.png
}
proc pixel {img x y} { $img get $x $y }
proc near {rgb want} {
    foreach a $rgb b $want { if {abs($a - $b) > 24} { return 0 } }
    return 1
}
# Shares of the pixels in rows y0..y1 that are near white and near the colour.
proc shares {img y0 y1 colour} {
    set white 0
    set col 0
    set n 0
    for {set y $y0} {$y <= $y1} {incr y 3} {
        for {set x 2} {$x < [image width $img] - 2} {incr x 3} {
            set p [$img get $x $y]
            if {[near $p {255 255 255}]} { incr white }
            if {[near $p $colour]} { incr col }
            incr n
        }
    }
    list [expr {double($white) / $n}] [expr {double($col) / $n}]
}

# Print Setup: the one printer, A4, portrait.
answer_dialog {0 0 0}
menu_entry file print_setup
check_eq "setup chose the PDF printer" [list $qb_print(printer) $qb_print(page) $qb_print(orientation)] \
    {QuibPDF A4 Portrait}

# Print the 3D view with the white background (the default).
set prefs_col_3dbackground 0x204060
set start [clock seconds]
answer_dialog {3}
menu_entry file print
check_eq "printed: status line" $status_message "printing done."
set pdf [wait_for_pdf $start]
check "a PDF arrived" {$pdf ne ""}
if {$pdf ne ""} {
    set img [page_image $pdf]
    check_eq "A4 page" [list [image width $img] [image height $img]] {248 351}
    check "page corner white" {[near [pixel $img 2 2] {255 255 255}]}
    # The view's image fills the page's width and sits in the middle rows.
    lassign [shares $img 120 230 [rgb_of 0x204060]] white background
    check "white background: mostly white" {$white > 0.6}
    check "white background: no view colour" {$background < 0.02}
    check "the cube shows" {1 - $white > 0.01}
    file delete $pdf
    image delete $img
}

# Without the white background the view's colour fills the image.
set prefs_printing_force_white_background 0
after 1100
set start [clock seconds]
quib windows_print_dialog 3
set pdf [wait_for_pdf $start]
check "second PDF arrived" {$pdf ne ""}
if {$pdf ne ""} {
    set img [page_image $pdf]
    lassign [shares $img 120 230 [rgb_of 0x204060]] white background
    check "view colour printed" {$background > 0.5}
    check "page margin still white" {[near [pixel $img 2 2] {255 255 255}]}
    image delete $img
    file delete $pdf
}
check_eq "screen keeps its own background" [format 0x%06X $prefs_col_3dbackground] 0x204060
exec $server_script stop $server_dir
file delete -force $server_dir

# The knife tool's dialog (Tools > Knife...). "Set knife" makes the selected
# object the knife (its name shows in the dialog); "Slice" cuts the selected
# objects with it through
#   quib wynknife_go <slice_surfaces> <cut_away> <delete_knife>
# each word 1 or 0.

set wynknife_knife_name "(none)"
array set wynknife_opt {slice 1 cut_away 0 delete_knife 0}

proc wynknife_dialog {} {
    set w .wynknife
    if {![qb_tool_window $w "Knife"]} return

    set k [ttk::labelframe $w.frmknife -text "Knife object" -padding 6]
    ttk::label $k.name -textvariable wynknife_knife_name -width 28
    ttk::button $k.set -text "Set Knife" -command {quib wynknife_set}
    grid $k.name $k.set -sticky w -padx 4 -pady 2

    set o [ttk::labelframe $w.frmopt -text "Options" -padding 6]
    ttk::checkbutton $o.slice -text "Slice surfaces along the cut" -variable wynknife_opt(slice)
    ttk::checkbutton $o.cut -text "Cut away the parts inside the knife" -variable wynknife_opt(cut_away)
    ttk::checkbutton $o.delete -text "Remove the knife afterwards" -variable wynknife_opt(delete_knife)
    pack $o.slice $o.cut $o.delete -anchor w

    ttk::label $w.state -wraplength 320 \
        -text "Select the knife and press Set Knife; then select the objects to cut and press Slice."
    set b [ttk::frame $w.buttons -padding {8 4 8 8}]
    ttk::button $b.slice -text "Slice" -default active -command wynknife_apply
    ttk::button $b.close -text "Close" -command {destroy .wynknife}
    pack $b.close $b.slice -side right -padx 4

    grid $w.frmknife -sticky nsew -padx 6 -pady 4
    grid $w.frmopt -sticky nsew -padx 6 -pady 4
    grid $w.state -sticky w -padx 10
    grid $w.buttons -sticky e
    bind $w <Return> wynknife_apply
    bind $w <KP_Enter> wynknife_apply
    bind $w <Escape> {destroy .wynknife}
    qb_place_dialog $w
}

proc wynknife_apply {} {
    upvar #0 wynknife_opt o
    quib wynknife_go [expr {$o(slice) ? 1 : 0}] [expr {$o(cut_away) ? 1 : 0}] [expr {$o(delete_knife) ? 1 : 0}]
}

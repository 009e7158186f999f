# Selection by rule, filling holes, surface attributes and object textures
# through the palette and the menu entries, read back in the status line,
# the message boxes and the scene listing.

proc sub_entry {menu tag} {
    [qb_menu_widget $menu] invoke [qb_menu_find $menu $tag]
    update
}

set c [quib new_cube]
quib set_select_mode 1
quib object_select $c

# A palette button sets the material of the selection's surfaces.
palette_pick 3
update
check_eq "palette sets the material" $status_message "col set on surfaces: 6"
menu_entry edit undo
update
check_eq "undo restores the materials" $status_message "undo set surface material done"
menu_entry edit redo

sub_entry surface.shading flat
check_eq "flat shading" $status_message "new shading set on surfaces: 6"
sub_entry surface.type line
check_eq "surface type" $status_message "new type set on surfaces: 6"
menu_entry edit undo

sub_entry select.bytype quad
check_eq "quads found" $status_message "Selected surfaces: 6"
menu_entry surface fillholes
update
check_eq "a closed cube has no holes" $status_message "Holes filled: 0"
menu_entry select connected
update
check_eq "connected needs surfaces" [e2e_messages] {{selconnected : Must be in Surface or Vertex mode}}

# Textures: loaded and set from the chooser, then cleared.
set fixtures [file normalize [file join [file dirname $env(QUIB_E2E_SCRIPT)] .. fixtures images]]
set wood [file join $e2e(work) wood.png]
file copy -force [file join $fixtures rgb.png] $wood
e2e_answer_choosers $wood
sub_entry object.texture loadset
check_match "texture set" "*texture(0) '$wood'*" [quib get_info]
sub_entry object.texture none
check "texture cleared" {![string match "*texture(*" [quib get_info]]}
menu_entry edit undo
check_match "undo gives it back" "*texture(0) '$wood'*" [quib get_info]

# The same file behind every view.
e2e_answer_choosers $wood
menu_entry view background
update
check_eq "background loads without complaint" [e2e_messages] {}

finish

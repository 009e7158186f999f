# The palette strip follows the palette: the start colours have buttons, a
# new entry adds one, and editing an entry (the dialog sends
# set_palette_entry) recolours its button.

proc button_colour {index} {
    string tolower [.palette.b$index cget -background]
}

set buttons [lsort -dictionary [lsearch -all -inline [winfo children .palette] .palette.b*]]
check_eq "fifteen start buttons" [llength $buttons] 15
check_eq "first button black" [button_colour 0] "#000000"
check_eq "button 10" [button_colour 10] "#82004b"
check "palette strip is shown" {[winfo ismapped .palette.b14]}

# A new entry copies entry 3 and gets its own button.
quib new_palette_entry 3
update
check "button for entry 15" {[winfo exists .palette.b15]}
check_eq "new button has the copied colour" [button_colour 15] "#ff0000"
check "handle of the new entry" {[quib palette_get_material 15] ne ""}
check_eq "no entry 16" [quib palette_get_material 16] ""

# The editor opens with the entry's values and applies with Enter.
quib edit_palette_entry 15
update
check "editor open" {[winfo exists .palette_edit]}
check_eq "editor shows red" [list $palette_edit(d,r) $palette_edit(d,g) $palette_edit(d,b)] {1 0 0}
check_eq "editor shows shininess" $palette_edit(shininess) 128
set palette_edit(d,r) 0
set palette_edit(d,g) 0.5
set palette_edit(d,b) 1
focus -force .palette_edit.f.dr
update
event generate .palette_edit.f.dr <Return>
update
check "Enter closes the editor" {![winfo exists .palette_edit]}
check_eq "button shows the edited colour" [button_colour 15] "#007fff"
set material [quib palette_get_material 15]
check_eq "material class" [quib entity_get_class_name $material] material
check_eq "stored diffuse" [quib entity_get_value $material diffuse] "0 0.5 1"
check_eq "copy keeps the name" [quib entity_get_value $material name] quibmat3

# The program kept the values: the editor opens with them again.
quib edit_palette_entry 15
update
check_eq "stored colour" [list $palette_edit(d,r) $palette_edit(d,g) $palette_edit(d,b)] {0 0.5 1}
set palette_edit(d,r) 1
event generate .palette_edit.f.dr <Escape>
update
check "Escape closes the editor" {![winfo exists .palette_edit]}
check_eq "Escape keeps the colour" [button_colour 15] "#007fff"
quib edit_palette_entry 15
update
check_eq "cancelled edit not stored" $palette_edit(d,r) 0
palette_edit_cancel

# A bad number is refused with a message, the editor stays open.
quib edit_palette_entry 2
update
set palette_edit(shininess) "shiny"
palette_edit_apply
check_match "bad number message" "*Shininess*not a number*" [e2e_messages]
check "editor still open" {[winfo exists .palette_edit]}
palette_edit_cancel
check_eq "entry 2 unchanged" [button_colour 2] "#a04040"

# A click picks the entry.
.palette.b4 invoke
check_eq "picked entry" $palette_current 4
check_eq "picked button is sunken" [.palette.b4 cget -relief] sunken

# texbake.tcl
# The Render to Texture dialog of the texbake plug-in. Render runs
#   quib zalrtt_texbake <apply> <width> <height> <supersample> <mode>
#                       <normal map> <per object> <combine> 0 0 0 0 0 0 0
# and the plug-in then asks for the .tga file to write.

# The render modes, in the order of their numbers.
set zaltexbake_modes {
    {Lighting "Light from the scene's lights (or one light high above) with soft shadows."}
    {Position "Each texel's position inside the scene's bounding box as a colour."}
    {"Object space normals" "The surface normal in scene coordinates as a colour."}
    {"Tangent space normals" "The surface normal relative to each triangle's texture axes."}
    {"Normal map to tangent space" "The object's texture, read as an object space normal map, converted to tangent space."}
    {"Ambient occlusion" "How open each texel is to the sky: darker where other surfaces are near."}
    {"Flat colour" "The surface's material colour."}
}

# The settings stay from one bake to the next.
array set zaltexbake {
    width 256 height 256 supersample 0 mode Lighting normalmap 0
    perobject 0 combine 0 apply 0
}

proc zaltexbake_mode_names {} {
    lmap m $::zaltexbake_modes {lindex $m 0}
}

# A tooltip: the help text in a small window under the pointer.
proc zaltexbake_tip {w text} {
    bind $w <Enter> [list zaltexbake_tip_wait $w $text]
    bind $w <Leave> zaltexbake_tip_hide
    bind $w <ButtonPress> +zaltexbake_tip_hide
}

set zaltexbake_tip_timer ""

proc zaltexbake_tip_wait {w text} {
    zaltexbake_tip_hide
    set ::zaltexbake_tip_timer [after 500 [list zaltexbake_tip_show $w $text]]
}

proc zaltexbake_tip_hide {} {
    after cancel $::zaltexbake_tip_timer
    destroy .zaltexbake_tip
}

proc zaltexbake_tip_show {w text} {
    if {![winfo exists $w]} return
    destroy .zaltexbake_tip
    toplevel .zaltexbake_tip -background #ffffe0
    wm overrideredirect .zaltexbake_tip 1
    label .zaltexbake_tip.l -text $text -background #ffffe0 -justify left -wraplength 320
    pack .zaltexbake_tip.l -padx 4 -pady 2
    wm geometry .zaltexbake_tip +[expr {[winfo pointerx $w] + 12}]+[expr {[winfo pointery $w] + 16}]
}

proc zaltexbake_mode_help {} {
    set i [lsearch -exact [zaltexbake_mode_names] $::zaltexbake(mode)]
    if {$i < 0} { return "" }
    lindex $::zaltexbake_modes $i 1
}

proc zaltexbake_dialog {} {
    set w .zaltexbake
    if {[winfo exists $w]} {
        raise $w
        focus $w
        return
    }
    toplevel $w
    wm withdraw $w
    wm title $w "Render to Texture"
    if {[winfo ismapped .]} { wm transient $w . }
    set f [ttk::frame $w.f -padding 12]

    set sizes {64 128 256 512 1024 2048 4096}
    ttk::label $f.lw -text "Width"
    ttk::combobox $f.width -textvariable zaltexbake(width) -values $sizes -width 8
    ttk::label $f.lh -text "Height"
    ttk::combobox $f.height -textvariable zaltexbake(height) -values $sizes -width 8
    ttk::label $f.ls -text "Supersampling"
    ttk::spinbox $f.supersample -textvariable zaltexbake(supersample) -from 0 -to 8 -width 8
    ttk::label $f.lm -text "Render"
    ttk::combobox $f.mode -textvariable zaltexbake(mode) -state readonly \
        -values [zaltexbake_mode_names] -width 28
    ttk::label $f.modehelp -text [zaltexbake_mode_help] -wraplength 320 -foreground #505050
    bind $f.mode <<ComboboxSelected>> [list zaltexbake_mode_changed $f]

    ttk::labelframe $f.nm -text "Normal map" -padding 6
    foreach {value label} {0 "None" 1 "Object space normal map" 2 "Tangent space normal map"} {
        ttk::radiobutton $f.nm.r$value -text $label -value $value -variable zaltexbake(normalmap)
        pack $f.nm.r$value -anchor w
    }
    ttk::checkbutton $f.perobject -text "Append object name to texture name" \
        -variable zaltexbake(perobject)
    ttk::checkbutton $f.combine -text "Combine with the object's diffuse texture" \
        -variable zaltexbake(combine)
    ttk::checkbutton $f.apply -text "Set the files as textures" -variable zaltexbake(apply)
    ttk::label $f.problem -foreground #b00000 -text ""

    grid $f.lw $f.width -sticky w -padx 4 -pady 3
    grid $f.lh $f.height -sticky w -padx 4 -pady 3
    grid $f.ls $f.supersample -sticky w -padx 4 -pady 3
    grid $f.lm $f.mode -sticky w -padx 4 -pady 3
    grid x $f.modehelp -sticky w -padx 4
    grid $f.nm - -sticky ew -padx 4 -pady 6
    grid $f.perobject - -sticky w -padx 4
    grid $f.combine - -sticky w -padx 4
    grid $f.apply - -sticky w -padx 4
    grid $f.problem - -sticky w -padx 4

    zaltexbake_tip $f.width "Width of the texture in texels (at least 16, at most 65535)."
    zaltexbake_tip $f.height "Height of the texture in texels (at least 16, at most 65535)."
    zaltexbake_tip $f.supersample "Renders the texture this many times larger and reduces it: smoother, but slower. 0 for none."
    zaltexbake_tip $f.mode "What to render into the texture."
    zaltexbake_tip $f.nm "Bend the lighting and occlusion normals by the object's texture, read as a normal map."
    zaltexbake_tip $f.perobject "Writes one file per object, named after the chosen file with \"_\" and the object's name added."
    zaltexbake_tip $f.combine "Multiplies each object's result with its texture (needs one file per object)."
    zaltexbake_tip $f.apply "Loads the written files and sets them as the objects' textures."

    set b [ttk::frame $w.buttons -padding {12 0 12 12}]
    ttk::button $b.render -text "Render..." -default active -command [list zaltexbake_render $w]
    ttk::button $b.cancel -text "Cancel" -command [list destroy $w]
    pack $b.cancel $b.render -side right -padx 4
    pack $f -fill both -expand 1
    pack $b -fill x
    bind $w <Return> [list zaltexbake_render $w]
    bind $w <KP_Enter> [list zaltexbake_render $w]
    bind $w <Escape> [list destroy $w]
    bind $w <Destroy> {if {"%W" eq [winfo toplevel %W]} zaltexbake_tip_hide}

    if {[llength [info commands qb_place_dialog]]} {
        qb_place_dialog $w
    } else {
        wm deiconify $w
    }
    focus $f.width
    # The options dialog takes the keyboard while it is open.
    if {[llength [info commands qb_modal_dialog]]} { qb_modal_dialog $w }
}

proc zaltexbake_mode_changed {f} {
    $f.modehelp configure -text [zaltexbake_mode_help]
}

# Checks the numbers, closes the dialog and runs the bake.
proc zaltexbake_render {w} {
    set f $w.f
    foreach {key label} {width Width height Height supersample Supersampling} {
        set value [string trim $::zaltexbake($key)]
        if {![string is integer -strict $value] || $value < 0} {
            $f.problem configure -text "\"$label\" needs a whole number."
            focus $f.$key
            return
        }
        set ::zaltexbake($key) $value
    }
    set mode [lsearch -exact [zaltexbake_mode_names] $::zaltexbake(mode)]
    if {$mode < 0} { set mode 0 }
    destroy $w
    update idletasks
    quib zalrtt_texbake $::zaltexbake(apply) $::zaltexbake(width) $::zaltexbake(height) \
        $::zaltexbake(supersample) $mode $::zaltexbake(normalmap) $::zaltexbake(perobject) \
        $::zaltexbake(combine) 0 0 0 0 0 0 0
}

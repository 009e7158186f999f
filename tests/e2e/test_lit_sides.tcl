# The filled arrays of surfaces whose back faces are culled are lit
# one-sided, the others two-sided: the four views show the same pixels as
# with two-sided lighting for every surface. The scene has one-sided flat
# and smooth surfaces and a translucent two-sided sheet, each seen from
# either side in some view; lighting every surface one-sided shows the
# sheet's back differently, so the comparison does look at back faces.

load $env(QUIB_E2E_VIEWPROBE) Viewprobe
set fixtures [file join [file dirname $env(QUIB_E2E_SCRIPT)] .. fixtures]
wm geometry . 1200x1000
update
quib load_qb [file join $fixtures qb lit_sides.qb]
quib reset_views
quib select_none
update

set views {top front left 3d}

# The views' pictures (the X server's pixels) with the arrays lit in `mode`
# (see e2e_lit_sides), as one list per view of rows of colours.
proc pictures {mode} {
    e2e_lit_sides $mode
    quib redraw_all
    update
    set all {}
    foreach name $::views {
        update
        set file [file join $::e2e(work) lit-[incr ::shots].png]
        exec import -window [winfo id [qb_view_widget $name]] $file
        set img [image create photo -file $file]
        lappend all [$img data]
        image delete $img
    }
    return $all
}

# Pixels of a picture that are not the views' background.
proc shown {picture} {
    set n 0
    foreach row $picture {
        foreach colour $row {
            scan $colour #%2x%2x%2x r g b
            if {![is_background [list $r $g $b]]} { incr n }
        }
    }
    return $n
}

set before [e2e_lit_sides]
check_eq "arrays of culled surfaces are lit one-sided by default" $before 1
set two_sided [pictures 0]
set usual [pictures 1]
set one_sided [pictures 2]
e2e_lit_sides $before

foreach name $views a $two_sided b $usual {
    check "the $name view shows the scene" {[shown $a] > 2000}
    check "the $name view is the same pixel for pixel" {$a eq $b}
}
set differing 0
foreach a $two_sided c $one_sided { if {$a ne $c} { incr differing } }
check "lighting every surface one-sided changes a view ($differing)" {$differing > 0}

# Subdivided: the copies' arrays too.
quib select_all
object_subdivision_level 1
quib select_none
update
foreach name $views a [pictures 0] b [pictures 1] {
    check "the $name view of the subdivided scene is the same pixel for pixel" {$a eq $b}
}
finish

# The normal and test commands of the scene model answer from the command
# line: recalculating every normal of a scene with objects in it, and the
# diagnostic "test".

check_match "listed: recalc_normals_all" "*\nrecalc_normals_all *" "\n[quib list]"
check_match "listed: test" "*\ntest *" "\n[quib list]"
check_eq "help text" [quib help recalc_normals_all] "recalc_normals_all \nrecalculate all normals"

quib new_cube
quib new_cube
check_eq "recalc_normals_all on two cubes" [quib recalc_normals_all] ""
check_eq "cube still whole" [llength [quib object_get_surfaces [lindex [quib object_get_children [quib get_world]] 0]]] 6
check_eq "test" [quib test] ""

finish

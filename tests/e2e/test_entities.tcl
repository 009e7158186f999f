# The entity commands from the interface scripts: handles that name nothing
# are refused quietly; every live entity's class and resources can be walked
# and read; values the program manages cannot be set from a script; a text
# value with Tcl specials reads back as it was set.

set no_handles {0 1 -1 12345678 -9223372036854775808 abc 1.5 {} {12 34}}
foreach h $no_handles {
    foreach cmd {entity_get_class entity_get_class_name entity_class_get_resources
                 resource_get_name resource_get_type resource_get_flags} {
        check_eq "$cmd refuses [list $h]" [quib $cmd $h] ""
    }
    check_eq "entity_get_value refuses [list $h]" [quib entity_get_value $h name] ""
    check_eq "entity_get_resource refuses [list $h]" [quib entity_get_resource $h name] ""
    check_eq "entity_set_value refuses [list $h]" [quib entity_set_value $h name x] ""
}
check_eq "no class of that name" [quib entitymanager_get_by_class no_such_class] ""
check_eq "no images loaded" [quib entitymanager_get_by_class image] ""
check_match "word count" "incorrect number of args for entity_get_value (should be 2, got 1)*" \
    [quib entity_get_value 0]
check_match "listed" "*\nentity_set_value <entity> <string> <string> *" "\n[quib list]"

set types {int entity uchar ushort float boolean string point rgb list}
set all [quib entitymanager_get_all]
foreach e $all {
    set cls [quib entity_get_class $e]
    set cname [quib entity_get_class_name $e]
    check "$e has a class" {$cls ne "" && $cls ne "0" && $cname ne ""}
    check "$e listed under $cname" {[lsearch -exact [quib entitymanager_get_by_class $cname] $e] >= 0}
    # A class handle is not an entity, an entity handle is not a resource.
    check_eq "class handle as entity" [quib entity_get_class_name $cls] ""
    check_eq "entity handle as resource" [quib resource_get_name $e] ""
    set seen {}
    foreach r [quib entity_class_get_resources $cls] {
        set name [quib resource_get_name $r]
        set type [quib resource_get_type $r]
        set flags [quib resource_get_flags $r]
        check "$cname.$name type" {[lsearch -exact $types $type] >= 0}
        check "$cname.$name flags" {$flags eq "0" || $flags eq "1"}
        # The first resource of a name in the list is the one lookups find.
        if {[lsearch -exact $seen $name] < 0} {
            lappend seen $name
            check_eq "$cname.$name lookup" [quib entity_get_resource $e $name] $r
        }
        set before [quib entity_get_value $e $name]
        if {$flags eq "1"} {
            quib entity_set_value $e $name 999
            check_eq "$cname.$name is managed by the program" [quib entity_get_value $e $name] $before
        } elseif {$type eq "string" && ![info exists text_done]} {
            set text {C:\maps\[brick] $HOME "quoted" {brace}}
            quib entity_set_value $e $name $text
            check_eq "$cname.$name text" [quib entity_get_value $e $name] $text
            quib entity_set_value $e $name $before
            check_eq "$cname.$name restored" [quib entity_get_value $e $name] $before
            set text_done 1
        }
    }
}
puts "e2e: walked [llength $all] entities"

# The animation clock from the View menu: the time dialog clamps to the last
# time, advancing wraps to 1, and the status line shows the time.

check_eq "fresh clock" [list [quib animator_get_current_time] [quib animator_get_max_time]] {0.000000 60.000000}
answer_dialog {100}
menu_entry view animation_time
check_eq "set past the end gives the last time" [quib animator_get_current_time] 60.000000
check_eq "status line" $status_message "animation time 60 of 60"
menu_entry view animation_advance
check_eq "advancing past the end wraps to 1" [quib animator_get_current_time] 1.000000
answer_dialog {0.5}
menu_entry view animation_time
check_eq "below 1 gives 1" [quib animator_get_current_time] 1.000000

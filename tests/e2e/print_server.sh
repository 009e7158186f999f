#!/usr/bin/env bash
# A private print server for the printing test: its own cupsd with one
# PDF printer "QuibPDF" (cups-pdf), listening on a socket in the given folder.
# usage: print_server.sh start <folder>   prints the socket path
#        print_server.sh stop <folder>
# Exits 3 with a reason when the machine cannot run one (not root, or cupsd
# or the cups-pdf backend missing).
set -u
cmd=$1 dir=$2
if [ "$cmd" = stop ]; then
  if [ -f "$dir/cupsd.pid" ]; then
    pid=$(cat "$dir/cupsd.pid")
    kill "$pid" 2>/dev/null
    # It writes its state on the way out: wait until it has gone.
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  fi
  exit 0
fi
[ "$(id -u)" -eq 0 ] || { echo "needs root to run cupsd"; exit 3; }
command -v cupsd >/dev/null || [ -x /usr/sbin/cupsd ] || { echo "cupsd not installed"; exit 3; }
[ -x /usr/lib/cups/backend/cups-pdf ] || { echo "cups-pdf backend not installed"; exit 3; }
ppd=/usr/share/ppd/cups-pdf/CUPS-PDF_noopt.ppd
[ -f "$ppd" ] || { echo "cups-pdf PPD not installed"; exit 3; }
mkdir -p "$dir"/{spool,cache,state,log}
# The filters run as the lp user: they must reach the spooled files.
chmod 755 "$dir" "$dir"/spool
cat >"$dir/cupsd.conf" <<CONF
Listen $dir/cups.sock
LogLevel warn
<Location />
  Order allow,deny
  Allow all
</Location>
CONF
cat >"$dir/cups-files.conf" <<CONF
ServerRoot $dir
RequestRoot $dir/spool
CacheDir $dir/cache
StateDir $dir/state
ErrorLog $dir/log/error_log
AccessLog $dir/log/access_log
PageLog $dir/log/page_log
ServerBin /usr/lib/cups
DataDir /usr/share/cups
TempDir $dir/spool
User lp
Group lp
SystemGroup root lpadmin
CONF
# The PDF printer writes into the user's PDF folder, which every test run on
# the machine shares (runs of other checkouts too): one server at a time.
# The lock is held by the server's copy of the descriptor until it stops.
exec 9>>/tmp/quib-print-server.lock
flock -w 60 9 || { echo "another print test kept the PDF folder for 60 s"; exit 3; }
/usr/sbin/cupsd -f -c "$dir/cupsd.conf" -s "$dir/cups-files.conf" </dev/null >"$dir/log/cupsd.out" 2>&1 &
cupsd_pid=$!
echo $cupsd_pid >"$dir/cupsd.pid"
exec 9>&-
# The server goes when the program that asked for it does, however the
# test ends (a failed or stopped run would otherwise keep the lock).
test_pid=$PPID
( while kill -0 "$test_pid" 2>/dev/null && kill -0 "$cupsd_pid" 2>/dev/null; do sleep 0.5; done
  kill "$cupsd_pid" 2>/dev/null ) </dev/null >/dev/null 2>&1 &
give_up() { kill "$cupsd_pid" 2>/dev/null; echo "$1"; exit 3; }
export CUPS_SERVER=$dir/cups.sock
for _ in $(seq 50); do lpstat -r >/dev/null 2>&1 && break; sleep 0.1; done
lpstat -r >/dev/null 2>&1 || give_up "cupsd did not start"
lpadmin -p QuibPDF -E -v cups-pdf:/ -P "$ppd" >/dev/null 2>&1 || give_up "lpadmin failed"
echo "$dir/cups.sock"

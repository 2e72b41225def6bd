# Sourced: `apt_install PACKAGE...` installs those of the Debian packages that are missing.
# When some are, another install may be running (unattended-upgrades, the user's own apt):
# it waits for the package system's locks first, up to VELLARO_APT_WAIT seconds (600 by
# default), saying what it waits for, and only then decides what is missing, so that a
# package the other install was still configuring is not installed again.
# `apt_run COMMAND...` runs one command that needs the locks, after the same wait.
# VELLARO_APT_LOCKS (for the tests) names other lock files.

# Prints "PID COMMAND" of a process holding one of the locks, or nothing. dpkg and apt take
# fcntl locks, which /proc/locks lists by the file's inode.
apt_lock_holder() {
    local lock inode pid
    local locks=${VELLARO_APT_LOCKS:-/var/lib/dpkg/lock-frontend /var/lib/dpkg/lock
        /var/lib/apt/lists/lock /var/cache/apt/archives/lock}
    for lock in $locks; do
        [[ -e $lock ]] || continue
        inode=$(stat -c %i "$lock") || continue
        pid=$(awk -v inode="$inode" '{ n = split($(NF - 2), id, ":");
            if (id[n] == inode) { print $(NF - 3); exit } }' /proc/locks)
        [[ -n $pid ]] || continue
        # A lock on an open file description has no one process: its pid reads -1.
        echo "$pid $(cat "/proc/$pid/comm" 2>/dev/null || echo "owner unknown")"
        return

    done
}

# Waits until no process holds a lock; fails after the bound with a line that says so.
apt_wait() {
    local bound=${VELLARO_APT_WAIT:-600} start=$SECONDS holder said=""
    while holder=$(apt_lock_holder) && [[ -n $holder ]]; do
        if [[ -z $said ]]; then
            echo "Waiting for another package install to finish: process ${holder%% *}" \
                "(${holder#* }) holds the package system's lock (up to $bound s)"
            said=yes
        fi
        if ((SECONDS - start >= bound)); then
            echo "Gave up after $bound s: process ${holder%% *} (${holder#* }) still holds" \
                "the package system's lock; run again once it has finished" \
                "(VELLARO_APT_WAIT sets the wait)" >&2
            return 1
        fi
        sleep 1
    done
    [[ -z $said ]] || echo "The other package install has finished, after $((SECONDS - start)) s"
}

# A package counts as present once unpacked and configured, triggers still pending or not.
apt_present() {
    local status
    status=$(dpkg-query -W -f='${Status}' "$1" 2>/dev/null || true)
    [[ $status == "install ok installed" || $status == "install ok triggers-"* ]]
}

apt_run() {
    local sudo=""
    [[ $(id -u) -eq 0 ]] || sudo="sudo"
    apt_wait || return 1
    DEBIAN_FRONTEND=noninteractive $sudo "$@"
}

apt_missing() {
    local package
    for package in "$@"; do
        apt_present "$package" || echo "$package"
    done
}

apt_install() {
    local missing
    # Nothing to wait for when all are there already.
    [[ -z $(apt_missing "$@") ]] && return 0
    apt_wait || return 1
    mapfile -t missing < <(apt_missing "$@")
    [[ ${#missing[@]} -eq 0 ]] && return 0
    echo "Installing: ${missing[*]}"
    # apt's own wait covers an install that starts between the check and this one.
    local timeout=(-o "DPkg::Lock::Timeout=${VELLARO_APT_WAIT:-600}")
    apt_run apt-get "${timeout[@]}" update -qq &&
        apt_run apt-get "${timeout[@]}" install -y -qq --no-install-recommends "${missing[@]}"
}

# The packages a list names, one a line, blank lines and # comments left out, into the
# array named by the second argument.
read_package_list() {  # file array-name
    local -n into=$2
    local package
    while read -r package; do
        [[ -z "$package" || "$package" == \#* ]] && continue
        into+=("$package")
    done <"$1"
}

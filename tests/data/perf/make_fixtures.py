#!/usr/bin/env python3
"""Writes the fixture roots of the performance counter tests: a 2-, 4- and
64-processor machine, each as two samples (s1, s2) ten seconds apart, with
/proc and /sys files laid out as DBPROBE_PDH_ROOT expects. Run it from this
directory; the files it writes are kept in the repository."""
import os

def write(root, rel, text):
    path = os.path.join(root, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(text)

def stat(cpus):
    # cpus: list of (user nice system idle iowait irq softirq steal)
    total = [sum(c[i] for c in cpus) for i in range(8)]
    lines = ["cpu  " + " ".join(map(str, total)) + " 0 0"]
    for n, c in enumerate(cpus):
        lines.append("cpu%d " % n + " ".join(map(str, c)) + " 0 0")
    lines += ["intr 12345 0 0", "ctxt 99", "btime 1700000000", "processes 100",
              "procs_running 2", "procs_blocked 0"]
    return "\n".join(lines) + "\n"

def diskstats(disks):
    # disks: list of (major, minor, name, [11 numbers])
    return "".join("%4d %7d %s %s 0 0 0 0\n" % (ma, mi, name, " ".join(map(str, v)))
                   for ma, mi, name, v in disks)

def netdev(ifaces):
    head = ("Inter-|   Receive                                                |  Transmit\n"
            " face |bytes    packets errs drop fifo frame compressed multicast|bytes    "
            "packets errs drop fifo colls carrier compressed\n")
    return head + "".join("%6s: %d %d 0 0 0 0 0 0 %d %d 0 0 0 0 0 0\n" % (n, rb, rp, tb, tp)
                          for n, rb, rp, tb, tp in ifaces)

def machine(root, sample, cpus, disks, whole, mounts, ifaces, mem, vm, running):
    r = os.path.join(root, sample)
    write(r, "proc/uptime", "%.2f 1234.56\n" % (1000.0 if sample == "s1" else 1010.0))
    write(r, "proc/stat", stat(cpus))
    write(r, "proc/diskstats", diskstats(disks))
    for d in whole:
        write(r, "sys/block/%s/device" % d, "")
    for d in [x[2] for x in disks if x[2] not in whole and not x[2][-1].isdigit()]:
        write(r, "sys/block/%s/size" % d, "0\n")  # listed, but no device behind it
    write(r, "proc/self/mounts", "".join("%s %s %s rw 0 0\n" % m for m in mounts))
    write(r, "proc/net/dev", netdev(ifaces))
    write(r, "proc/meminfo",
          "MemTotal:       8000000 kB\nMemFree:         100000 kB\n"
          "MemAvailable:   %d kB\nCached:          %d kB\nSwapTotal:      %d kB\n"
          "SwapFree:        %d kB\nCommitted_AS:   %d kB\n" % mem)
    write(r, "proc/vmstat", "nr_free_pages 100\npgmajfault %d\npswpin 7\npswpout %d\n" % vm)
    write(r, "proc/loadavg", "0.50 0.40 0.30 %d/200 12345\n" % running)

MOUNTS = [("/dev/sda1", "/", "ext4"), ("proc", "/proc", "proc"), ("tmpfs", "/run", "tmpfs")]

# Two processors, one disk with a partition, a loop device, two interfaces.
machine("cpu2", "s1",
        [(1000, 0, 500, 8000, 200, 100, 200, 0), (2000, 0, 1000, 6500, 300, 0, 200, 0)],
        [(7, 0, "loop0", [0] * 11),
         (8, 0, "sda", [1000, 0, 200000, 5000, 500, 0, 100000, 2500, 0, 40000, 7500]),
         (8, 1, "sda1", [800, 0, 160000, 4000, 400, 0, 80000, 2000, 0, 30000, 6000])],
        ["sda"], MOUNTS,
        [("lo", 5000, 50, 5000, 50), ("eth0", 1000000, 1000, 500000, 800)],
        (2048000, 512000, 1000000, 750000, 1024000), (1000, 100), 3)
machine("cpu2", "s2",
        [(1300, 0, 600, 8500, 200, 150, 250, 0), (2100, 0, 1050, 7300, 350, 0, 200, 0)],
        [(7, 0, "loop0", [0] * 11),
         (8, 0, "sda", [1100, 0, 220480, 5400, 600, 0, 119520, 3100, 2, 42000, 9500]),
         (8, 1, "sda1", [880, 0, 176000, 4300, 480, 0, 96000, 2500, 1, 31000, 7000])],
        ["sda"], MOUNTS,
        [("lo", 6000, 60, 6000, 60), ("eth0", 1100000, 1500, 700000, 1000)],
        (2000000, 512000, 1000000, 750000, 1100000), (1500, 300), 5)

# Four processors at 20, 30, 40 and 50 % busy; sdb was removed and added again
# between the samples (its counters start afresh); eth1 went away.
def cpu4(i, s):
    base = (1000 * (i + 1), 10, 500, 8000, 100, 50, 50, 0)
    if s == 1:
        return base
    d = (100 * (i + 1), 0, 100, 1000 - 100 * (i + 1) - 100, 0, 0, 0, 0)
    return tuple(a + b for a, b in zip(base, d))
for s in (1, 2):
    machine("cpu4", "s%d" % s, [cpu4(i, s) for i in range(4)],
            [(8, 0, "sda", [1000 * s, 0, 100000 * s, 1000 * s, 1000 * s, 0, 100000 * s, 1000 * s, 0,
                            5000 * s, 6000 * s]),
             (8, 1, "sda1", [900 * s, 0, 90000 * s, 900 * s, 900 * s, 0, 90000 * s, 900 * s, 0,
                             4000 * s, 5000 * s]),
             (8, 16, "sdb", [5000 if s == 1 else 10, 0, 500000 if s == 1 else 1000, 10, 10, 0,
                             10, 10, 0, 10000 if s == 1 else 5, 10])],
            ["sda", "sdb"], MOUNTS,
            [("eth0", 1000 * s, 10 * s, 2000 * s, 20 * s)] +
            ([("eth1", 50, 5, 50, 5)] if s == 1 else []),
            (4096000, 1000, 0, 0, 2048000), (10, 10), 1)

# Sixty-four processors at 45 % busy, 32 disks, 16 interfaces.
def disk_name(i):
    letters = "abcdefghijklmnopqrstuvwxyz"
    return "sd" + (letters[i] if i < 26 else "a" + letters[i - 26])
for s in (1, 2):
    k = s - 1
    cpus = [(10000 + i + 250 * k, 0, 5000 + 150 * k, 80000 + 550 * k, 0, 100 + 25 * k,
             100 + 25 * k, 0) for i in range(64)]
    disks = [(8, 16 * i, disk_name(i), [100 + 10 * k, 0, 10000 + 1000 * k, 50 + 5 * k,
                                        100 + 10 * k, 0, 10000 + 1000 * k, 50 + 5 * k, 0,
                                        1000 + 500 * k, 2000 + 1000 * k]) for i in range(32)]
    mounts = [("/dev/" + disk_name(i), "/data%d" % i if i else "/", "xfs") for i in range(32)]
    ifaces = [("eth%d" % i, 100000 + 10000 * k, 1000 + 100 * k, 50000 + 5000 * k, 500 + 50 * k)
              for i in range(16)]
    machine("cpu64", "s%d" % s, cpus, disks, [d[2] for d in disks], mounts, ifaces,
            (64000000, 1000, 0, 0, 32000000), (0, 0), 12)

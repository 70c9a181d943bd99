#!/usr/bin/python3
# velkest-cluster: the cross-server merge of velkest -a on a ClickHouse cluster. The
# attachments of any number of data files are spread over the cluster's shards by their
# identity, so equal attachments meet on one shard and each shard counts its own; the
# figures come back as a few rows per size bucket and per database, and velkest's own
# report code (velkest-cluster-tool) prints them as `velkest -a` prints its report.
#
# Everything goes through clickhouse-client; the data files are read by the helper with
# the analyzer's own reader and streamed to the server: no process holds more than one
# row at a time. Every question of format or rule (is this input a list, which identity
# rule applies, the SQL of identities, KB and buckets) is the helper's to answer.
import argparse
import getpass
import hashlib
import os
import re
import shutil
import subprocess
import sys
import tempfile

USAGE = """velkest-cluster [--host H] [--port P] [--user U] [--password [PW]] [--secure]
                       [--config-file F] [--cluster NAME] [--database DB] COMMAND
commands:
  setup           create the tables on every node of the cluster (idempotent)
  load [--force] FILE...
                  load attachment data files, or .ind lists of them, as velkest -a takes
                  them; a file already loaded (same content) is refused unless --force
  report [-Z] [-p [N]]
                  print the closing reports of velkest -a over every file loaded
  drop            remove the tables from every node of the cluster
settings: VELKEST_MATCH=name|content (identity rule; unset, the files' headers say),
  VELKEST_BUCKETS (histogram limits), VELKEST_CLICKHOUSE_PASSWORD (the password)"""

RULES = ("name", "content")
FILE_STARTED, FILE_COMPLETE = 1, 2


class Failure(Exception):
    """A command that cannot go on; the message says why."""


def tool_path():
    explicit = os.environ.get("VELKEST_CLUSTER_TOOL")
    if explicit:
        return explicit
    here = os.path.dirname(os.path.realpath(__file__))
    for candidate in (os.path.join(here, "velkest-cluster-tool"),
                      os.path.join(here, "..", "libexec", "velkest", "velkest-cluster-tool")):
        if os.access(candidate, os.X_OK):
            return candidate
    raise Failure("velkest-cluster-tool not found beside the script or in ../libexec/velkest")


def ask_tool(*args):
    """The helper's answer (stdout as text); its warnings go to stderr as they are."""
    done = subprocess.run([tool_path()] + list(args), stdout=subprocess.PIPE)
    if done.returncode != 0:
        raise Failure("velkest-cluster-tool %s failed" % args[0])
    return done.stdout.decode()


def expressions(rule):
    """The rule's SQL: identity, shard, first, kb and bucket ("{}" is the argument)."""
    return dict(line.split("\t", 1) for line in ask_tool("sql", rule).splitlines())


def escape_tsv(data):
    """Bytes escaped for TabSeparated: every byte crosses unchanged."""
    return (data.replace(b"\\", b"\\\\").replace(b"\t", b"\\t").replace(b"\n", b"\\n")
            .replace(b"\r", b"\\r"))


def client_config(base, password):
    """A client configuration: the user's own file (--config-file) with the password."""
    body = ""
    if base is not None:
        try:
            with open(base) as f:
                text = f.read()
        except OSError as e:
            raise Failure("cannot read %s: %s" % (base, e.strerror))
        found = re.search(r"<(config|yandex|clickhouse)>(.*)</\1>", text, re.S)
        body = found.group(2) if found else ""
        if password is not None:
            body = re.sub(r"<password>.*?</password>", "", body, flags=re.S)
    if password is not None:
        body += "<password>%s</password>" % (password.replace("&", "&amp;").replace(
            "<", "&lt;").replace(">", "&gt;"))
    return '<?xml version="1.0"?>\n<config>%s</config>\n' % body


class Cluster:
    def __init__(self, args):
        self.host = args.host
        self.port = args.port
        self.cluster = args.cluster
        self.db = args.database
        self.client = os.environ.get("VELKEST_CLICKHOUSE_CLIENT", "clickhouse-client")
        # Credentials reach the client through a configuration file only this user can
        # read, never through its command line (which every user of the machine sees).
        self.client_args = []
        self.config_dir = None
        password = args.password
        if password is None:
            password = os.environ.get("VELKEST_CLICKHOUSE_PASSWORD")
        if password is not None or args.config_file is not None:
            self.config_dir = tempfile.TemporaryDirectory(prefix="velkest-cluster-client-")
            config = os.path.join(self.config_dir.name, "client.xml")
            fd = os.open(config, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o600)
            with os.fdopen(fd, "w") as out:
                out.write(client_config(args.config_file, password))
            self.client_args += ["--config-file", config]
        if args.user is not None:
            self.client_args += ["--user", args.user]
        if args.secure:
            self.client_args.append("--secure")
        if not re.fullmatch(r"[A-Za-z_][A-Za-z0-9_]*", self.db):
            raise Failure("database name %r: letters, digits and _ only" % self.db)
        if self.cluster is not None and not re.fullmatch(r"[A-Za-z0-9_][A-Za-z0-9_.-]*",
                                                         self.cluster):
            raise Failure("cluster name %r: letters, digits, _ . - only" % self.cluster)

    def command(self, query, host=None, port=None, settings=()):
        cmd = [self.client] + self.client_args + [
            "--host", host or self.host, "--port", str(port or self.port), "--query", query]
        for setting in settings:
            cmd.append("--" + setting)
        return cmd

    def run(self, query, host=None, port=None, data=None, settings=()):
        """Runs one query; its TabSeparated output as bytes."""
        done = subprocess.run(self.command(query, host, port, settings), input=data,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        if done.returncode != 0:
            raise Failure("clickhouse-client on %s:%s: %s" % (
                host or self.host, port or self.port,
                done.stderr.decode(errors="replace").strip()))
        return done.stdout

    def rows(self, query, **kw):
        out = self.run(query, **kw)
        return [line.split(b"\t") for line in out.split(b"\n") if line]

    def to_file(self, query, path, mode="ab", settings=()):
        with open(path, mode) as out:
            done = subprocess.run(self.command(query, settings=settings), stdout=out,
                                  stderr=subprocess.PIPE)
        if done.returncode != 0:
            raise Failure("clickhouse-client: " + done.stderr.decode(errors="replace").strip())

    def nodes(self, cluster):
        found = self.rows("SELECT DISTINCT host_address, port FROM system.clusters "
                          "WHERE cluster = '%s'" % cluster)
        if not found:
            raise Failure("no cluster %r in the server's remote_servers" % cluster)
        return [(host.decode(), int(port)) for host, port in found]

    def meta(self):
        """(rule, cluster) recorded at setup, or None when the tables are not there."""
        try:
            found = self.rows("SELECT rule, cluster FROM %s.meta" % self.db)
        except Failure as failure:
            # No such table (60) or database (81): nothing was set up.
            if "Code: 60." in str(failure) or "Code: 81." in str(failure):
                return None
            raise
        if not found:
            return None
        return found[0][0].decode(), found[0][1].decode()


def local_tables(db):
    return [
        ("attachments_local", "(file_no UInt32, seq UInt64, slot UInt64, key UInt32, "
         "name String, name_length UInt32, file_size UInt32, stored UInt32, "
         "compression UInt16, digest String) ENGINE = MergeTree ORDER BY (file_no, seq)"),
        ("events_local", "(file_no UInt32, seq UInt64, kind UInt8, slot UInt64, name String, "
         "size_kb UInt32, analysed UInt32, begun UInt8) ENGINE = MergeTree "
         "ORDER BY (file_no, seq)"),
        ("headers_local", "(file_no UInt32, seq UInt64, fields UInt8, percent UInt16) "
         "ENGINE = MergeTree ORDER BY (file_no, seq)"),
        ("files_local", "(file_no UInt32, state UInt8, arg String, path String, "
         "attachments UInt64, record_errors UInt32, footer_errors UInt32, "
         "broken_databases UInt32, says String, sha256 String) "
         "ENGINE = MergeTree ORDER BY (file_no, state)"),
    ]


def run_rule(says=()):
    """The identity rule of a run whose files' headers say `says`, in run order."""
    return ask_tool("rule", *says).strip()


def cmd_setup(cl, args):
    if cl.cluster is None:
        raise Failure("setup needs --cluster NAME (a cluster of the server's remote_servers)")
    rule = run_rule()
    shard_key = expressions(rule)["shard"]
    db, c = cl.db, cl.cluster
    for host, port in cl.nodes(c):
        q = lambda query: cl.run(query, host=host, port=port)
        q("CREATE DATABASE IF NOT EXISTS %s" % db)
        q("CREATE TABLE IF NOT EXISTS %s.meta (rule String, cluster String) ENGINE = TinyLog"
          % db)
        recorded = cl.rows("SELECT rule, cluster FROM %s.meta" % db, host=host, port=port)
        if recorded and recorded[0][0].decode() != rule:
            raise Failure("the tables on %s:%d are sharded by the %s identity; drop them "
                          "first to set up for VELKEST_MATCH=%s"
                          % (host, port, recorded[0][0].decode(), rule))
        if not recorded:
            q("INSERT INTO %s.meta VALUES ('%s', '%s')" % (db, rule, c))
        for name, definition in local_tables(db):
            q("CREATE TABLE IF NOT EXISTS %s.%s %s" % (db, name, definition))
        if not cl.rows("SELECT 1 FROM system.columns WHERE database = '%s' AND "
                       "table = 'files_local' AND name = 'sha256'" % db, host=host, port=port):
            raise Failure("the tables on %s:%d were set up by an earlier velkest-cluster: "
                          "drop, set up and load again" % (host, port))
        q("CREATE TABLE IF NOT EXISTS %s.attachments AS %s.attachments_local "
          "ENGINE = Distributed('%s', %s, attachments_local, %s)"
          % (db, db, c, db, shard_key))
        for small in ("events", "headers", "files"):
            q("CREATE TABLE IF NOT EXISTS %s.%s AS %s.%s_local "
              "ENGINE = Distributed('%s', %s, %s_local, file_no)"
              % (db, small, db, small, c, db, small))
        # Each shard groups its own attachments by identity once, for the run-wide and
        # the per-database figures alike (see velkest-cluster-tool sql). These hold no
        # data: made anew, so that they are always this version's.
        for table in GROUPING_TABLES:
            q("DROP TABLE IF EXISTS %s.%s" % (db, table))
        for rule_name in RULES:
            select = expressions(rule_name)["groups"].replace("{}", db + ".attachments_local")
            q("CREATE VIEW IF NOT EXISTS %s.groups_%s_local AS %s" % (db, rule_name, select))
            q("CREATE TABLE IF NOT EXISTS %s.groups_%s (tag UInt8, key UInt64, kb UInt64) "
              "ENGINE = Distributed('%s', %s, groups_%s_local)" % (db, rule_name, c, db, rule_name))
    print("velkest-cluster: tables ready in database %s on cluster %s (%s identity)"
          % (db, c, rule), file=sys.stderr)
    return 0


# The grouping views and their Distributed tables (slot_groups_*: an earlier version's).
GROUPING_TABLES = ["groups_name", "groups_content", "slot_groups_name", "slot_groups_content",
                   "groups_name_local", "groups_content_local", "slot_groups_name_local",
                   "slot_groups_content_local"]
DROPPED = GROUPING_TABLES + ["attachments", "events", "headers", "files", "attachments_local",
                             "events_local", "headers_local", "files_local", "meta"]


def cmd_drop(cl, args):
    cluster = cl.cluster
    if cluster is None:
        meta = cl.meta()
        if meta is None:
            print("velkest-cluster: no tables in database %s" % cl.db, file=sys.stderr)
            return 0
        cluster = meta[1]
    for host, port in cl.nodes(cluster):
        for table in DROPPED:
            cl.run("DROP TABLE IF EXISTS %s.%s" % (cl.db, table), host=host, port=port)
    print("velkest-cluster: tables dropped from database %s on cluster %s" % (cl.db, cluster),
          file=sys.stderr)
    return 0


def file_digest(path):
    """SHA-256 of a file's bytes: what makes a second load of it the same file."""
    h = hashlib.sha256()
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 20), b""):
            h.update(block)
    return h.hexdigest()


class Loader:
    def __init__(self, cl, tool, workdir):
        self.cl, self.tool, self.workdir = cl, tool, workdir
        found = cl.rows("SELECT max(file_no) FROM %s.files" % cl.db)
        self.next_number = int(found[0][0]) + 1 if found else 1
        self.unopened = 0
        # The files earlier loads completed, by content.
        self.loaded = {digest.decode(): unescape_tsv(path) for digest, path in cl.rows(
            "SELECT sha256, any(path) FROM %s.files WHERE sha256 != '' AND state = %d "
            "GROUP BY sha256" % (cl.db, FILE_COMPLETE))}

    def file_row(self, number, state, arg, path, counts=(0, 0, 0, 0), says="none", digest=""):
        line = b"\t".join([str(number).encode(), str(state).encode(), escape_tsv(arg),
                           escape_tsv(path)] + [str(c).encode() for c in counts] +
                          [says.encode(), digest.encode()]) + b"\n"
        self.cl.run("INSERT INTO %s.files FORMAT TabSeparated" % self.cl.db, data=line,
                    settings=["insert_distributed_sync=1"])

    def insert_file(self, table, path):
        with open(path, "rb") as data:
            if os.fstat(data.fileno()).st_size == 0:
                return
            done = subprocess.run(
                self.cl.command("INSERT INTO %s.%s FORMAT TabSeparated" % (self.cl.db, table),
                                settings=["insert_distributed_sync=1"]),
                stdin=data, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        if done.returncode != 0:
            raise Failure("insert into %s: %s" % (table, done.stderr.decode(errors="replace")))

    def missing(self, arg, name):
        number = self.take_number()
        self.file_row(number, FILE_STARTED, arg, name)
        row = subprocess.run([self.tool, "missing", str(number), name], stdout=subprocess.PIPE,
                             check=True).stdout
        self.cl.run("INSERT INTO %s.events FORMAT TabSeparated" % self.cl.db, data=row,
                    settings=["insert_distributed_sync=1"])
        self.file_row(number, FILE_COMPLETE, arg, name)
        self.unopened += 1
        print("velkest-cluster: Unable to open file %s (listed in %s); velkest -a passes it "
              "over too, and the report says so" % (os.fsdecode(name), os.fsdecode(arg)),
              file=sys.stderr)

    def take_number(self):
        number = self.next_number
        self.next_number += 1
        return number

    def data_file(self, arg, path, digest):
        number = self.take_number()
        events = os.path.join(self.workdir, "events.tsv")
        headers = os.path.join(self.workdir, "headers.tsv")
        for p in (events, headers):
            open(p, "wb").close()
        self.file_row(number, FILE_STARTED, arg, path, digest=digest)
        reader = subprocess.Popen([self.tool, "rows", str(number), path, events, headers],
                                  stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        client = subprocess.Popen(
            self.cl.command("INSERT INTO %s.attachments FORMAT TabSeparated" % self.cl.db,
                            settings=["insert_distributed_sync=1"]),
            stdin=reader.stdout, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        reader.stdout.close()
        client_err = client.stderr.read()
        client.wait()
        reader_err = reader.stderr.read()
        reader.wait()
        counts = reader_err.strip().split(b"\n")[-1].split(b"\t")
        nothing = reader.returncode == 0 and counts[:2] == [b"counts", b"0"]
        if nothing and b"Code: 108." in client_err:
            client.returncode = 0  # no attachment rows: the server refuses an empty insert
        if reader.returncode != 0 or client.returncode != 0:
            said = [m for m in (reader_err.decode(errors="replace").strip(),
                                client_err.decode(errors="replace").strip()) if m]
            raise Failure("the load of %s stopped part way (%s); its rows are partly in the "
                          "cluster and `velkest-cluster report` refuses them: drop, set up "
                          "and load again" % (os.fsdecode(path), "; ".join(said)))
        self.insert_file("events", events)
        self.insert_file("headers", headers)
        self.file_row(number, FILE_COMPLETE, arg, path, [int(c) for c in counts[1:5]],
                      counts[5].decode(), digest)
        return int(counts[1])

    def kind(self, arg):
        """How velkest -a reads arg: b"list" or b"data" (the C++ tool holds the rule)."""
        if os.path.isdir(arg):
            return b"data"
        told = subprocess.run([self.tool, "kind", arg], stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE)
        if told.returncode == 3:
            return b"data"  # not readable: the data-file path names it
        if told.returncode != 0:
            raise Failure(told.stderr.decode(errors="replace").strip())
        return told.stdout.strip()

    def plan(self, arg):
        """What loading arg means, as velkest -a takes it: (arg, path, readable) per file."""
        if self.kind(arg) == b"list":
            listed = subprocess.run([self.tool, "list", arg], stdout=subprocess.PIPE,
                                    stderr=subprocess.PIPE)
            if listed.returncode != 0:
                raise Failure(listed.stderr.decode(errors="replace").strip())
            out = []
            for line in listed.stdout.split(b"\n"):
                if not line:
                    continue
                made, name = line.split(b"\t", 1)
                name = unescape_tsv(name)
                out.append((arg, name, made == b"1" and os.access(name, os.R_OK) and
                            not os.path.isdir(name)))
            return out
        if not os.access(arg, os.R_OK) or os.path.isdir(arg):
            raise Failure("cannot open data file %s" % os.fsdecode(arg))
        return [(arg, arg, True)]

    def load(self, args, force):
        """Loads every file of args; refuses, before any, a file an earlier load holds."""
        planned = [item for arg in args for item in self.plan(arg)]
        digests = {}
        for _, path, readable in planned:
            if readable and path not in digests:
                digests[path] = file_digest(path)
        again = [(path, self.loaded[d]) for path, d in digests.items() if d in self.loaded]
        if again and not force:
            raise Failure("already loaded: %s; loading a file twice would count its "
                          "attachments twice (load --force does it all the same)" % "; ".join(
                              "%s (same content as %s)" % (os.fsdecode(p), os.fsdecode(q))
                              if p != q else os.fsdecode(p) for p, q in again))
        for path, _ in again:
            print("velkest-cluster: %s is loaded again (--force): its attachments count "
                  "twice" % os.fsdecode(path), file=sys.stderr)
        totals = {}
        for arg, path, readable in planned:
            if readable:
                totals[arg] = totals.get(arg, 0) + self.data_file(arg, path, digests[path])
            else:
                self.missing(arg, path)
                totals.setdefault(arg, 0)
        return totals


def unescape_tsv(data):
    out = bytearray()
    i = 0
    table = {ord("t"): b"\t", ord("n"): b"\n", ord("r"): b"\r", ord("\\"): b"\\"}
    while i < len(data):
        if data[i] == 0x5C and i + 1 < len(data):
            out += table.get(data[i + 1], bytes([data[i + 1]]))
            i += 2
        else:
            out.append(data[i])
            i += 1
    return bytes(out)


def cmd_load(cl, args):
    if cl.meta() is None:
        raise Failure("no tables in database %s: run `velkest-cluster --cluster NAME setup` "
                      "first" % cl.db)
    tool = tool_path()
    sharded_by = cl.meta()[0]
    for arg in args.files:
        rule = ask_tool("match", arg).strip() if os.access(arg, os.R_OK) else sharded_by
        if rule != sharded_by:
            print("velkest-cluster: %s matches duplicates by %s, but the tables were set up "
                  "for the %s identity: the report groups them where it runs (slower); "
                  "set up a database with VELKEST_MATCH=%s for such files"
                  % (arg, rule, sharded_by, rule), file=sys.stderr)
    with tempfile.TemporaryDirectory(prefix="velkest-cluster-") as workdir:
        loader = Loader(cl, tool, workdir)
        totals = loader.load([os.fsencode(a) for a in args.files], args.force)
        for arg in args.files:
            print("velkest-cluster: loaded %s: %d attachments"
                  % (arg, totals.get(os.fsencode(arg), 0)), file=sys.stderr)
    return 0


def cmd_report(cl, args):
    meta = cl.meta()
    if meta is None:
        raise Failure("no tables in database %s: run setup and load first" % cl.db)
    sharded_by = meta[0]
    db = cl.db
    files = cl.rows("SELECT file_no, max(state), argMax(arg, state), argMax(says, state), "
                    "any(path) FROM %s.files GROUP BY file_no ORDER BY file_no" % db)
    incomplete = [f[4] for f in files if int(f[1]) < FILE_COMPLETE]
    if incomplete:
        names = ", ".join(os.fsdecode(unescape_tsv(p)) for p in incomplete)
        raise Failure("the load of %d file(s) did not complete (%s): the figures would be "
                      "short. Drop, set up and load again." % (len(incomplete), names))
    loaded = [(f[0], f[2], f[3]) for f in files]  # arg stays escaped, as the figures take it
    rule = run_rule([says.decode() for _, _, says in loaded])
    e = expressions(rule)
    kb = lambda x: e["kb"].replace("{}", x)
    bucket = lambda x: e["bucket"].replace("{}", x)
    settings = []
    if rule == sharded_by:
        groups = "%s.groups_%s" % (db, rule)
    else:
        # Equal attachments of this rule may sit on different shards: the groups are
        # merged where the query runs, spilling to disk beyond 1 GB.
        print("velkest-cluster: the tables are sharded by the %s identity; grouping by the "
              "%s identity merges every distinct attachment on %s" % (sharded_by, rule, cl.host),
              file=sys.stderr)
        groups = "(%s)" % e["groups"].replace("{}", db + ".attachments")
        settings = ["max_bytes_before_external_group_by=1000000000"]
    # One session, each answer's lines tagged by its query: the run-wide figures, then
    # the table rows and the per-database figures in slot order.
    queries = [
        "SELECT 'header', fields, percent FROM %s.headers ORDER BY file_no, seq" % db,
        "SELECT 'files', sum(broken_databases), sum(footer_errors), sum(record_errors) "
        "FROM %s.files WHERE state = %d" % (db, FILE_COMPLETE),
        "SELECT 'databases', countIf(analysed != 0), countIf(analysed = 0), "
        "sumIf(size_kb, analysed != 0), sumIf(size_kb, analysed = 0) "
        "FROM %s.events WHERE kind = 1 AND begun = 1" % db,
        "SELECT 'bucket', %s AS b, compression, count(), sum(%s) FROM %s.attachments "
        "GROUP BY b, compression" % (bucket("stored"), kb("stored"), db),

        "SELECT 'event', kind, slot, name, size_kb, analysed FROM %s.events "
        "ORDER BY file_no, seq" % db,
        "SELECT 'slot', slot, count(), sum(%s) FROM %s.attachments GROUP BY slot "
        "ORDER BY slot" % (kb("stored"), db),
        # Distinct attachments by the bucket of their first stored size, then per slot.
        "SELECT if(tag = 0, 'unique_bucket', 'slot_group'), if(tag = 0, %s, key) AS k, "
        "count(), sum(kb) FROM %s GROUP BY tag, k ORDER BY tag, k"
        % (bucket("key"), groups),
    ]
    tool = tool_path()
    with tempfile.TemporaryDirectory(prefix="velkest-cluster-") as workdir:
        names = ("figures", "events", "slots", "slot_groups")
        paths = {n: os.path.join(workdir, n) for n in names}
        outs = {n: open(paths[n], "wb") for n in names}
        where = {b"event": outs["events"], b"slot": outs["slots"],
                 b"slot_group": outs["slot_groups"]}
        args_in_order = []
        for _, arg, _ in loaded:
            if arg not in args_in_order:
                args_in_order.append(arg)
        outs["figures"].write(b"input\t" + b" ".join(args_in_order) + b"\n")
        outs["figures"].write(b"match\t" + rule.encode() + b"\n")
        client = subprocess.Popen(cl.command(";\n".join(queries), settings=settings) +
                                  ["--multiquery"], stdout=subprocess.PIPE,
                                  stderr=subprocess.PIPE)
        for line in client.stdout:
            tag, rest = line.split(b"\t", 1)
            out = where.get(tag)
            if out is None:
                outs["figures"].write(line)
            else:
                out.write(rest)
        said = client.stderr.read()
        client.wait()
        for out in outs.values():
            out.close()
        if client.returncode != 0:
            raise Failure("clickhouse-client: " + said.decode(errors="replace").strip())
        options = []
        if args.no_histogram:
            options.append("-Z")
        if args.percent is not None:
            options += ["-p", str(args.percent)]
        sys.stdout.flush()
        done = subprocess.run([tool, "render"] + options + [paths[n] for n in names])
        return 0 if done.returncode == 0 else 1


def parse(argv):
    parser = argparse.ArgumentParser(prog="velkest-cluster", usage=USAGE, add_help=True)
    parser.add_argument("--host", default="localhost")
    parser.add_argument("--port", type=int, default=9000)
    parser.add_argument("--cluster")
    parser.add_argument("--database", default="velkest")
    parser.add_argument("--user")
    # The password is asked for (--password), or taken from VELKEST_CLICKHOUSE_PASSWORD
    # or a --config-file holding it: never from a command line, which every user of the
    # machine can read.
    parser.add_argument("--password", action="store_true")
    parser.add_argument("--secure", action="store_true")
    parser.add_argument("--config-file", dest="config_file")
    sub = parser.add_subparsers(dest="command", required=True)
    sub.add_parser("setup")
    sub.add_parser("drop")
    load = sub.add_parser("load")
    load.add_argument("--force", action="store_true")
    load.add_argument("files", nargs="+")
    report = sub.add_parser("report")
    report.add_argument("-Z", dest="no_histogram", action="store_true")
    report.add_argument("-p", dest="percent", nargs="?", type=int, const=50)
    return parser.parse_args(argv)


def main(argv):
    args = parse(argv)
    if args.command == "report" and args.percent is not None and not 1 <= args.percent <= 100:
        args.percent = 50  # as velkest -p takes anything else
    args.password = getpass.getpass("ClickHouse password: ") if args.password else None
    try:
        if shutil.which(os.environ.get("VELKEST_CLICKHOUSE_CLIENT", "clickhouse-client")) is None:
            raise Failure("clickhouse-client not found (apt install clickhouse-client)")
        cl = Cluster(args)
        return {"setup": cmd_setup, "load": cmd_load, "report": cmd_report,
                "drop": cmd_drop}[args.command](cl, args)
    except Failure as failure:
        print("velkest-cluster: %s" % failure, file=sys.stderr)
        return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

#!/usr/bin/env python3
"""Seeds the test mail server. The fixture, which the mailbox tests rely on:

administrator@tolvane.test (the Exchange account, also the master user)
    INBOX                 1 message
aarcher@tolvane.test (Alice Archer)
    INBOX                 10 messages, 4096 bytes in all:
                          "Budget 2013"     2013-03-01 09:00:00  read
                          "Lunch"           2013-03-05 14:07:09  read, answered
                          "Minutes"         2013-03-31 23:30:00  read, forwarded
                          "Urgent: server"  2013-04-01 08:00:00  unread, Importance: high
                          six more, read, 2013-02-10 .. 2013-02-15
    INBOX/Projects        1 message "Quarterly report" 2013-03-12 10:00:00, from Bob Brown to
                          Alice and an outside address, attachments a.doc (1000 bytes) and
                          b.pdf (2500 bytes); ACL: cclark "lrw", anyone "l"
    Sent (\\Sent)          1 message
    Reports               no messages
    Reports/2013          2 messages: "March report", and "Tools" 2013-03-21 with one attachment
                          whose file name carries folders: "..\\..\\tools/run.sh"
    Sieve script "rules" (active) with two rules: "Reports to their folder" (fileinto,
    addflag \\Seen) and "Boss to home" (redirect, discard)
cclark@tolvane.test (Carol Clark)
    INBOX                 10 unread messages, 4096 bytes in all, two of them forwarded
    Inbox Archive         2 messages, 1000 bytes in all
cmlongname@tolvane.test   refused by the server: the mailbox cannot be opened
Public/Projects           1 message; ACL: anyone "lr", aarcher all rights, the admin all rights
Public/Announcements      1 message
"""
import argparse
import base64
import imaplib
import os
import pwd
import grp
import ssl

ALICE = "aarcher@tolvane.test"
CAROL = "cclark@tolvane.test"

RULES = """require ["fileinto", "imap4flags"];
# Reports to their folder
if header :contains "subject" "report" {
  fileinto "Reports";
  addflag "\\\\Seen";
}
# Boss to home
if address :is "from" "boss@example.com" {
  redirect "alice@home.example";
  discard;
}
"""


def message(subject, date, size=None, sender="Bob Brown <bbrown@tolvane.test>",
            to="Alice Archer <aarcher@tolvane.test>", extra_headers="", body="Hello.\r\n"):
    """A plain message; padded with body lines to exactly `size` bytes when given."""
    head = (f"From: {sender}\r\nTo: {to}\r\nSubject: {subject}\r\n"
            f"Date: {date}\r\nMessage-ID: <{abs(hash((subject, date)))}@tolvane.test>\r\n"
            f"MIME-Version: 1.0\r\nContent-Type: text/plain; charset=us-ascii\r\n{extra_headers}\r\n")
    text = head + body
    if size is not None:
        missing = size - len(text.encode())
        if missing < 0:
            raise ValueError(f"message {subject!r} is larger than {size} bytes")
        pad = ""
        while missing > 0:
            line = min(missing, 72)
            if line >= 2:
                pad += "x" * (line - 2) + "\r\n"
            else:
                pad += "x" * line
            missing -= line
        text += pad
    return text.encode()


def with_attachment_named(subject, date, file_name):
    boundary = "=_tools_boundary"
    quoted = file_name.replace("\\", "\\\\")  # a quoted-string keeps a backslash as "\\"
    return "\r\n".join([
        "From: Bob Brown <bbrown@tolvane.test>",
        "To: Alice Archer <aarcher@tolvane.test>",
        f"Subject: {subject}",
        f"Date: {date}",
        "MIME-Version: 1.0",
        f'Content-Type: multipart/mixed; boundary="{boundary}"',
        "",
        f"--{boundary}",
        "Content-Type: text/plain; charset=us-ascii",
        "",
        "A script.",
        f"--{boundary}",
        f'Content-Type: application/x-sh; name="{quoted}"',
        "Content-Transfer-Encoding: base64",
        f'Content-Disposition: attachment; filename="{quoted}"',
        "",
        base64.b64encode(b"#!/bin/sh\necho hello\n").decode(),
        f"--{boundary}--",
        "",
    ]).encode()


def with_attachments():
    boundary = "=_tessarin_boundary"
    parts = [
        "From: Bob Brown <bbrown@tolvane.test>",
        "To: Alice Archer <aarcher@tolvane.test>, Outside Partner <partner@example.com>",
        "Subject: Quarterly report",
        "Date: Tue, 12 Mar 2013 10:00:00 +0000",
        "Message-ID: <quarterly@tolvane.test>",
        "MIME-Version: 1.0",
        f'Content-Type: multipart/mixed; boundary="{boundary}"',
        "",
        f"--{boundary}",
        "Content-Type: text/plain; charset=us-ascii",
        "",
        "The figures are attached.",
    ]
    for name, size, kind in (("a.doc", 1000, "application/msword"), ("b.pdf", 2500, "application/pdf")):
        data = bytes((i * 7 + len(name)) % 256 for i in range(size))
        encoded = base64.encodebytes(data).decode().replace("\n", "\r\n").rstrip("\r\n")
        parts += [f"--{boundary}", f'Content-Type: {kind}; name="{name}"',
                  "Content-Transfer-Encoding: base64",
                  f'Content-Disposition: attachment; filename="{name}"', "", encoded]
    parts += [f"--{boundary}--", ""]
    return "\r\n".join(parts).encode()


def connect(args, user):
    context = ssl.create_default_context(cafile=args.cacert)
    imap = imaplib.IMAP4_SSL("127.0.0.1", args.port, ssl_context=context)
    # The master login: the Exchange account authenticates, the user is who it acts as.
    authzid = "" if user == args.admin else user
    imap.authenticate("PLAIN", lambda _: f"{authzid}\0{args.admin}\0{args.password}".encode())
    return imap


def check(result):
    status, data = result
    if status != "OK":
        raise RuntimeError(f"{status} {data}")
    return data


def append(imap, mailbox, flags, internal, data):
    check(imap.append(f'"{mailbox}"', flags, imaplib.Time2Internaldate(internal), data))


def stamp(text):
    """An IMAP date-time from 'YYYY-MM-DD hh:mm:ss' (UTC)."""
    import calendar
    import time
    return calendar.timegm(time.strptime(text, "%Y-%m-%d %H:%M:%S"))


def rfc_date(text):
    import email.utils
    return email.utils.formatdate(stamp(text), usegmt=True)


def seed_admin(args):
    imap = connect(args, args.admin)
    append(imap, "INBOX", "(\\Seen)", stamp("2013-03-01 08:00:00"),
           message("Welcome", rfc_date("2013-03-01 08:00:00"), to=args.admin))
    imap.logout()


def seed_alice(args):
    imap = connect(args, ALICE)
    inbox = [
        ("Budget 2013", "2013-03-01 09:00:00", "(\\Seen)", ""),
        ("Lunch", "2013-03-05 14:07:09", "(\\Seen \\Answered)", ""),
        ("Minutes", "2013-03-31 23:30:00", "(\\Seen $Forwarded)", ""),
        ("Urgent: server", "2013-04-01 08:00:00", "()", "Importance: high\r\n"),
    ] + [(f"Note {n}", f"2013-02-1{n - 5} 12:00:00", "(\\Seen)", "") for n in range(5, 11)]
    sizes = [400] * 9 + [496]
    for (subject, when, flags, extra), size in zip(inbox, sizes):
        append(imap, "INBOX", flags, stamp(when),
               message(subject, rfc_date(when), size=size, extra_headers=extra))
    for box in ("INBOX/Projects", "Sent", "Reports", "Reports/2013"):
        check(imap.create(f'"{box}"'))
    append(imap, "INBOX/Projects", "(\\Seen)", stamp("2013-03-12 10:00:00"), with_attachments())
    append(imap, "Sent", "(\\Seen)", stamp("2013-03-06 11:00:00"),
           message("Re: Lunch", rfc_date("2013-03-06 11:00:00"), sender="Alice Archer <aarcher@tolvane.test>",
                   to="Bob Brown <bbrown@tolvane.test>"))
    append(imap, "Reports/2013", "(\\Seen)", stamp("2013-03-20 16:00:00"),
           message("March report", rfc_date("2013-03-20 16:00:00")))
    append(imap, "Reports/2013", "(\\Seen)", stamp("2013-03-21 09:00:00"),
           with_attachment_named("Tools", rfc_date("2013-03-21 09:00:00"), "..\\..\\tools/run.sh"))
    check(imap._simple_command("SETACL", '"INBOX/Projects"', CAROL, "lrw"))
    check(imap._simple_command("SETACL", '"INBOX/Projects"', "anyone", "l"))
    imap.logout()


def seed_carol(args):
    imap = connect(args, CAROL)
    sizes = [400] * 9 + [496]
    for n, size in enumerate(sizes, start=1):
        when = f"2013-03-{n + 10:02d} 10:00:00"
        flags = "($Forwarded)" if n in (3, 7) else "()"
        append(imap, "INBOX", flags, stamp(when),
               message(f"Item {n}", rfc_date(when), size=size, to="Carol Clark <cclark@tolvane.test>"))
    check(imap.create('"Inbox Archive"'))
    for n in (1, 2):
        when = f"2012-12-0{n} 10:00:00"
        append(imap, "Inbox Archive", "(\\Seen)", stamp(when),
               message(f"Old {n}", rfc_date(when), size=500, to="Carol Clark <cclark@tolvane.test>"))
    imap.logout()


def seed_public(args):
    imap = connect(args, args.admin)
    for box in ("Public/Projects", "Public/Announcements"):
        check(imap.create(f'"{box}"'))
    check(imap._simple_command("SETACL", '"Public/Projects"', ALICE, "lrswipkxtea"))
    append(imap, "Public/Projects", "(\\Seen)", stamp("2013-03-15 09:30:00"),
           message("Project plan", rfc_date("2013-03-15 09:30:00"), sender="Alice Archer <aarcher@tolvane.test>",
                   to="Projects <projects@tolvane.test>"))
    append(imap, "Public/Announcements", "()", stamp("2013-03-18 08:15:00"),
           message("Office move", rfc_date("2013-03-18 08:15:00"), sender="Administrator <administrator@tolvane.test>",
                   to="All Staff <allstaff@tolvane.test>"))
    imap.logout()


def seed_sieve(args):
    home = os.path.join(args.mail_root, ALICE)
    folder = os.path.join(home, "sieve")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "rules.sieve"), "w") as f:
        f.write(RULES)
    link = os.path.join(home, ".dovecot.sieve")
    if os.path.lexists(link):
        os.remove(link)
    os.symlink("sieve/rules.sieve", link)
    user, group = args.owner.split(":")
    uid, gid = pwd.getpwnam(user).pw_uid, grp.getgrnam(group).gr_gid
    if os.getuid() == 0:
        for path in (home, folder, os.path.join(folder, "rules.sieve")):
            os.chown(path, uid, gid)
        os.lchown(link, uid, gid)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--cacert", required=True)
    parser.add_argument("--admin", required=True)
    parser.add_argument("--password", required=True)
    parser.add_argument("--mail-root", required=True)
    parser.add_argument("--owner", required=True)
    args = parser.parse_args()
    seed_admin(args)
    seed_alice(args)
    seed_carol(args)
    seed_public(args)
    seed_sieve(args)


if __name__ == "__main__":
    main()

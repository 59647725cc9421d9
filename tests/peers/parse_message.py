#!/usr/bin/python3
"""Parses a delivered message with Python's email package, as an independent reader would.

  parse_message.py MESSAGE OUTDIR

Writes OUTDIR/text (the decoded text/plain part), OUTDIR/attachment (the decoded attachment,
when there is one) and OUTDIR/headers, lines of name=value in Latin-1: subject (decoded, Latin-1 text), from, to,
x_mailer, date_offset_minutes, message_id, message_id_defects (the RFC 5322 msg-id parser's
complaints about it), attachment_name, content_types, defects (count of parser complaints over
all parts), and as the default (RFC 5322) policy reads them: from_name and to_name (the decoded
display names), header_defects (its complaints about From, To and Subject), text_charset (of the
text/plain part) and text_first_line (that part's first line as sent, before any decoding).
"""
import email
import email.header
import email.headerregistry
import email.policy
import email.utils
import os
import sys


def message_id_defects(value):
    if value is None:
        return 1
    header = email.headerregistry.HeaderRegistry()("Message-ID", value)
    return len(header.defects)


def main():
    source, folder = sys.argv[1], sys.argv[2]
    os.makedirs(folder, exist_ok=True)
    with open(source, "rb") as f:
        message = email.message_from_binary_file(f, policy=email.policy.compat32)
    subject = b"".join(part if isinstance(part, bytes) else part.encode("latin-1")
                       for part, _ in email.header.decode_header(message.get("Subject", "")))
    parsed_date = email.utils.parsedate_tz(message.get("Date", ""))
    info = {"subject": subject.decode("latin-1"), "from": message.get("From", ""),
            "to": message.get("To", ""), "x_mailer": message.get("X-Mailer", ""),
            "date_offset_minutes": parsed_date[9] // 60 if parsed_date else None,
            "message_id": message.get("Message-ID", ""),
            "message_id_defects": message_id_defects(message.get("Message-ID")),
            "attachment_name": None, "content_types": [], "defects": len(message.defects)}
    with open(source, "rb") as f:
        modern = email.message_from_binary_file(f, policy=email.policy.default)
    for name in ("from", "to"):
        addresses = modern[name].addresses if modern[name] is not None else ()
        info[name + "_name"] = addresses[0].display_name if addresses else None
    info["header_defects"] = sum(len(modern[name].defects) for name in ("From", "To", "Subject")
                                 if modern[name] is not None)
    for part in modern.walk():
        if part.get_content_type() == "text/plain":
            info["text_charset"] = part.get_content_charset()
            info["text_first_line"] = part.get_payload(decode=False).split("\n")[0].rstrip("\r")
    for part in message.walk():
        info["content_types"].append(part.get_content_type())
        info["defects"] += len(part.defects) if part is not message else 0
        if part.is_multipart():
            continue
        payload = part.get_payload(decode=True)
        if part.get_content_type() == "text/plain":
            with open(os.path.join(folder, "text"), "wb") as f:
                f.write(payload)
        elif part.get_filename():
            info["attachment_name"] = part.get_filename()
            with open(os.path.join(folder, "attachment"), "wb") as f:
                f.write(payload)
    with open(os.path.join(folder, "headers"), "w", encoding="latin-1", errors="replace",
              newline="") as f:
        for key, value in info.items():
            if isinstance(value, list):
                value = ",".join(value)
            f.write("%s=%s\n" % (key, "" if value is None else value))


if __name__ == "__main__":
    main()

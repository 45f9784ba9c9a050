# Lays out the command list of a help2man page one command per line: the
# name in bold with its arguments, the description below. The --help output
# puts the arguments on a line of their own, which help2man would run into
# the description.
function flush(   i, first) {
  if (tag == "") return
  print ".PP"
  first = 1
  if (n == 2) {
    print "\\fB" tag "\\fR " body[1]
    first = 2
  } else {
    print "\\fB" tag "\\fR"
  }
  print ".RS"
  for (i = first; i <= n; i++) print body[i]
  print ".RE"
  tag = ""
  n = 0
}
/^\.S[HS] / { flush(); commands = ($0 ~ /^\.SS "Subcommands:"/); print; next }
# A paragraph of its own ends the list (the footer below it).
commands && /^\.(PP|IP|LP|P)( |$)/ { flush(); commands = 0; print; next }
commands && /^\.TP$/ { flush(); want_tag = 1; next }
commands && want_tag { tag = $0; want_tag = 0; next }
commands && tag != "" { body[++n] = $0; next }
{ print }
END { flush() }

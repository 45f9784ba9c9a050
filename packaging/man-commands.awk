# Lays out the command list of a help2man page ("Commands:") one command per
# line, the name in bold with its arguments, and the description always below
# it (a .TP tag shorter than the indent would share its line). A --help that
# puts the arguments on a line of their own below the name is joined up too.
function flush(   i, first, name, rest) {
  if (tag == "") return
  name = tag
  rest = ""
  if (index(tag, " ") > 0) {
    name = substr(tag, 1, index(tag, " ") - 1)
    rest = substr(tag, index(tag, " "))
  }
  first = 1
  if (n == 2) {
    rest = rest " " body[1]
    first = 2
  }
  print ".PP"
  print "\\fB" name "\\fR" rest
  print ".RS"
  for (i = first; i <= n; i++) print body[i]
  print ".RE"
  tag = ""
  n = 0
}
/^\.S[HS] / { flush(); commands = ($0 ~ /^\.SS "(Sub)?[Cc]ommands:"/); print; next }
# A paragraph of its own ends the list (the footer below it).
commands && /^\.(PP|IP|LP|P)( |$)/ { flush(); commands = 0; print; next }
commands && /^\.TP$/ { flush(); want_tag = 1; next }
commands && want_tag { tag = $0; want_tag = 0; next }
commands && tag != "" { body[++n] = $0; next }
{ print }
END { flush() }

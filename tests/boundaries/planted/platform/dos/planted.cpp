// A call in a comment, open("x", 0), is no call; neither are the seam's, a member's or a
// literal's.  The check must name lines 6, 7 and 8 of this file and no other.
int a = hostcall::Open("x", 0);
s.close();
const char* t = "read(fd)";
int b = open("x", O_RDONLY);
std::FILE* f = std::fopen("x", "r");
ok = ::tcsetattr(0, 0, &m) == 0 && c == ')';

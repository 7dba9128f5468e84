/* A stand-in for the POSIX false utility: a pager that fails. */
int main(void)
{
  return 1;
}

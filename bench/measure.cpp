// Runs a program as the benchmarks do (a session of its own, no terminal, standard input
// from /dev/null, standard output and error to the files given) and prints its wall time in
// seconds, its peak resident memory in KiB and its exit status (128 + the signal that ended
// it). Returns 0 when the program ran and ended with status 0, 1 otherwise.
// Usage: bench_measure out-file err-file program [arguments...]
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s out-file err-file program [arguments...]\n", argv[0]);
        return 2;
    }
    const auto t0 = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        setsid();
        const int in = open("/dev/null", O_RDONLY);
        const int out = open(argv[1], O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        execvp(argv[3], argv + 3);
        _exit(127);
    }
    int status = 0;
    struct rusage usage{};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid) return 1;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    std::printf("%.4f %ld %d\n", seconds, usage.ru_maxrss, code);
    return code == 0 ? 0 : 1;
}

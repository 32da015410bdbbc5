// Shows the blocking download's progress window in a real window: a server
// thread of the program trickles a 2 MB body over about four seconds while
// DownloadHttpWithProgress fetches it into memory over a patterned screen.
// Argument: the colour bits (16 or 32).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "movra.h"

int main(int argc, char** argv) {
    int bits = argc > 1 ? std::atoi(argv[1]) : 32;
    ChangeWindowMode(1);
    RequestScreenMode(640, 480, bits, 0);
    SetWindowCaption("progress window");
    if (StartUpLibrary() == -1) return 1;

    int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len);
    ::listen(listener, 1);
    const size_t total = size_t(2) << 20;
    std::thread server([&] {
        int fd = ::accept(listener, nullptr, nullptr);
        char request[4096];
        ::recv(fd, request, sizeof request, 0);
        std::string head = "HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(total) + "\r\n\r\n";
        ::send(fd, head.data(), head.size(), MSG_NOSIGNAL);
        std::string piece(total / 64, 'x');
        for (int i = 0; i < 64; ++i) {
            ::send(fd, piece.data(), piece.size(), MSG_NOSIGNAL);
            std::this_thread::sleep_for(std::chrono::milliseconds(60));
        }
        ::close(fd);
    });

    // A pattern the window covers and gives back.
    ChangeDrawScreen(-2);
    for (int y = 0; y < 480; y += 40)
        for (int x = 0; x < 640; x += 40)
            DrawBoxShape(x, y, x + 40, y + 40,
                         ((x + y) / 40) % 2 ? RgbToScreenColor(40, 90, 160) : RgbToScreenColor(200, 200, 120), 1);
    PresentScreen();

    std::string url = "http://127.0.0.1:" + std::to_string(ntohs(a.sin_port)) + "/sample.bin";
    void* block = nullptr;
    int size = 0;
    int result = DownloadHttpWithProgress(url.c_str(), nullptr, &block, &size, nullptr);
    std::printf("download %d, %d bytes\n", result, size);
    std::free(block);
    server.join();
    ::close(listener);
    for (int i = 0; i < 60 && PumpMessages() == 0; ++i) WaitVerticalBlanks(1);
    ShutDownLibrary();
    return result == 0 ? 0 : 1;
}

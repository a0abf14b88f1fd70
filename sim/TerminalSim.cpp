#include "TerminalSim.h"

#include <array>
#include <asio.hpp>
#include <random>
#include <stdexcept>
#include <thread>

#include "sdk/Packet.h"
#include "sdk/ProtocolCodes.h"

namespace tarvik::sim {

// Serves the terminal over TCP (one connection after another) and UDP (one peer at a time) on
// one io_context and thread, one request at a time per transport, and plays the faults that
// concern the network.
class TerminalSim::Network {
    // Between the writes of a split packet: long enough for the reader to see the part alone.
    static constexpr std::chrono::milliseconds kSplitPause{1};

public:
    Network(Terminal& terminal, const TerminalSimOptions& options)
        : terminal_(terminal), fault_(options.fault), refuseTcp_(options.refuseTcp), tcpWrites_(options.tcpWrites),
          slowDelay_(options.slowDelay)
    {
        Bind(options.address, options.port);
        if (!refuseTcp_)
            Accept();
        ReceiveUdp();
        thread_ = std::thread([this] { io_.run(); });
    }

    ~Network()
    {
        io_.stop();
        thread_.join();
    }

    uint16_t Port() const { return port_; }

private:
    void Bind(const std::string& address, uint16_t port)
    {
        const auto ip = asio::ip::make_address(address);
        // The port the system picks for TCP may be taken for UDP: then pick again.
        for (int attempt = 0; attempt < 20; ++attempt) {
            acceptor_.open(ip.is_v6() ? asio::ip::tcp::v6() : asio::ip::tcp::v4());
            acceptor_.set_option(asio::ip::tcp::acceptor::reuse_address(true));
            acceptor_.bind({ip, port});
            // Refusing TCP: the port stays bound, so connections are refused, yet nobody listens.
            if (!refuseTcp_)
                acceptor_.listen();
            port_ = acceptor_.local_endpoint().port();
            std::error_code error;
            udp_.open(ip.is_v6() ? asio::ip::udp::v6() : asio::ip::udp::v4());
            udp_.bind({ip, port_}, error);
            if (!error)
                return;
            udp_.close();
            acceptor_.close();
            if (port != 0)
                throw std::runtime_error("UDP port " + std::to_string(port) + " is taken: " + error.message());
        }
        throw std::runtime_error("no port free for both TCP and UDP");
    }

    // Bytes that mean nothing, never the TCP magic.
    std::vector<uint8_t> Garbage(std::size_t size)
    {
        std::vector<uint8_t> bytes(std::max<std::size_t>(size, protocol::kTcpPrefixSize));
        for (auto& b : bytes)
            b = static_cast<uint8_t>(random_());
        bytes[0] = 0x13;
        return bytes;
    }

    // ---- TCP ----

    void Accept()
    {
        acceptor_.async_accept(tcp_, [this](std::error_code error) {
            if (error) {
                if (error != asio::error::operation_aborted)
                    Accept();
                return;
            }
            // Each write leaves at once, as a terminal's packets do.
            std::error_code ignored;
            tcp_.set_option(asio::ip::tcp::no_delay(true), ignored);
            stream_ = TcpRequestStream{};
            tcpSession_ = Session{false};
            cutDone_ = false;
            PumpTcp();
        });
    }

    void PumpTcp()
    {
        Request request;
        switch (stream_.Next(request)) {
        case TcpRequestStream::Result::kBroken:
            CloseTcp();
            return;
        case TcpRequestStream::Result::kNeedMore:
            tcp_.async_read_some(asio::buffer(readBuffer_), [this](std::error_code error, std::size_t n) {
                if (error) {
                    CloseTcp();
                    return;
                }
                stream_.Feed(std::span<const uint8_t>(readBuffer_.data(), n));
                PumpTcp();
            });
            return;
        case TcpRequestStream::Result::kRequest:
            break;
        }
        Reply reply = terminal_.Handle(request, tcpSession_);
        writeBuffer_.clear();
        writeEnds_.clear();
        for (const auto& packet : reply.packets) {
            const auto prefix = protocol::TcpPrefix(static_cast<uint32_t>(packet.size()));
            const std::size_t start = writeBuffer_.size();
            writeBuffer_.insert(writeBuffer_.end(), prefix.begin(), prefix.end());
            writeBuffer_.insert(writeBuffer_.end(), packet.begin(), packet.end());
            MarkWrites(start, writeBuffer_.size());
        }
        if (tcpWrites_ == TcpWrites::kCoalesce && !writeBuffer_.empty())
            writeEnds_.assign(1, writeBuffer_.size());
        bool closeAfter = reply.endsSession;
        if (reply.transfer && fault_ == Fault::kGarbage)
            writeBuffer_ = Garbage(writeBuffer_.size());
        if (reply.holdsMiddle && fault_ == Fault::kCloseMidTransfer && !cutDone_) {
            writeBuffer_.resize(writeBuffer_.size() / 2);
            cutDone_ = true;
            closeAfter = true;
        }
        if (reply.transfer && fault_ == Fault::kSlow) {
            tcpTimer_.expires_after(slowDelay_);
            tcpTimer_.async_wait([this, closeAfter](std::error_code error) {
                if (error)
                    CloseTcp();
                else
                    WriteTcp(0, 0, closeAfter);
            });
            return;
        }
        WriteTcp(0, 0, closeAfter);
    }

    // Where the writes of the packet at [start, end) of the write buffer end.
    void MarkWrites(std::size_t start, std::size_t end)
    {
        if (tcpWrites_ == TcpWrites::kSplit) {
            // Into the prefix, then into the middle of the packet: a reader gets both halves apart.
            writeEnds_.push_back(start + 2);
            writeEnds_.push_back(start + protocol::kTcpPrefixSize + (end - start - protocol::kTcpPrefixSize) / 2);
        }
        writeEnds_.push_back(end);
    }

    // Writes the buffer from `from`, one write per mark from mark `next` on, then reads the next
    // request or closes.
    void WriteTcp(std::size_t next, std::size_t from, bool closeAfter)
    {
        const std::size_t size = writeBuffer_.size();
        if (next == writeEnds_.size() || from >= size) {
            if (closeAfter)
                CloseTcp();
            else
                PumpTcp();
            return;
        }
        const std::size_t end = std::min(writeEnds_[next], size);
        asio::async_write(tcp_, asio::buffer(writeBuffer_.data() + from, end - from),
                          [this, next, end, closeAfter](std::error_code error, std::size_t) {
                              if (error) {
                                  CloseTcp();
                                  return;
                              }
                              if (tcpWrites_ != TcpWrites::kSplit) {
                                  WriteTcp(next + 1, end, closeAfter);
                                  return;
                              }
                              tcpTimer_.expires_after(kSplitPause);
                              tcpTimer_.async_wait([this, next, end, closeAfter](std::error_code timerError) {
                                  if (timerError)
                                      CloseTcp();
                                  else
                                      WriteTcp(next + 1, end, closeAfter);
                              });
                          });
    }

    void CloseTcp()
    {
        terminal_.EndSession(tcpSession_);
        std::error_code ignored;
        tcp_.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
        tcp_.close(ignored);
        Accept();
    }

    // ---- UDP ----

    void ReceiveUdp()
    {
        udp_.async_receive_from(asio::buffer(udpBuffer_), udpFrom_, [this](std::error_code error, std::size_t n) {
            if (error == asio::error::operation_aborted)
                return;
            if (error) {
                ReceiveUdp();
                return;
            }
            HandleDatagram(n);
        });
    }

    void HandleDatagram(std::size_t size)
    {
        const auto request = ParseDatagram(std::span<const uint8_t>(udpBuffer_.data(), size));
        if (!request) {
            ReceiveUdp();
            return;
        }
        // One peer at a time; another one takes over by connecting.
        if (udpFrom_ != udpPeer_) {
            if (request->header.code != protocol::kConnect) {
                ReceiveUdp();
                return;
            }
            terminal_.EndSession(udpSession_);
            udpPeer_ = udpFrom_;
        }
        auto reply = std::make_shared<Reply>(terminal_.Handle(*request, udpSession_));
        if (reply->transfer && fault_ == Fault::kSlow) {
            udpTimer_.expires_after(slowDelay_);
            udpTimer_.async_wait([this, reply](std::error_code error) {
                if (error)
                    return;
                SendUdp(*reply);
                ReceiveUdp();
            });
            return;
        }
        SendUdp(*reply);
        ReceiveUdp();
    }

    void SendUdp(Reply& reply)
    {
        std::size_t count = reply.packets.size();
        bool drop = reply.endsSession;
        if (reply.holdsMiddle && fault_ == Fault::kCloseMidTransfer) {
            count /= 2;
            drop = true;
        }
        std::error_code ignored;
        for (std::size_t i = 0; i < count; ++i) {
            if (reply.transfer && fault_ == Fault::kGarbage)
                reply.packets[i] = Garbage(reply.packets[i].size());
            udp_.send_to(asio::buffer(reply.packets[i]), udpPeer_, 0, ignored);
        }
        if (drop) {
            // The peer is forgotten: it has to connect again.
            terminal_.EndSession(udpSession_);
            udpPeer_ = {};
        }
    }

    Terminal& terminal_;
    const Fault fault_;
    const bool refuseTcp_;
    const TcpWrites tcpWrites_;
    const std::chrono::milliseconds slowDelay_;
    uint16_t port_ = 0;
    std::minstd_rand random_{4370};

    TcpRequestStream stream_;
    Session tcpSession_{false};
    bool cutDone_ = false;
    std::vector<std::size_t> writeEnds_; // where each write of the buffer ends
    asio::ip::udp::endpoint udpPeer_;
    Session udpSession_{true};

    // What the pending operations read and write. On Windows the system itself fills a pending
    // receive's buffer and sender: these outlive io_, whose end waits for the operations that the
    // closing sockets cancel.
    std::array<uint8_t, 4096> readBuffer_{};
    std::vector<uint8_t> writeBuffer_;
    std::vector<uint8_t> udpBuffer_ = std::vector<uint8_t>(65536);
    asio::ip::udp::endpoint udpFrom_;

    asio::io_context io_;
    asio::ip::tcp::acceptor acceptor_{io_};
    asio::ip::tcp::socket tcp_{io_};
    asio::steady_timer tcpTimer_{io_};
    asio::ip::udp::socket udp_{io_};
    asio::steady_timer udpTimer_{io_};

    std::thread thread_;
};

TerminalSim::TerminalSim(TerminalSimOptions options)
    : terminal_(options), network_(std::make_unique<Network>(terminal_, options))
{
}

TerminalSim::~TerminalSim() = default;

uint16_t TerminalSim::Port() const
{
    return network_->Port();
}

} // namespace tarvik::sim
